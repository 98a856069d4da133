// What a run takes from the process (arguments, environment, console,
// clock), so that the harness's own tests can run a registry in-process.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "config/environment.h"
#include "kiv/harness/listener.h"
#include "kiv/harness/test_case.h"
#include "os/clock.h"
#include "report/sink.h"

namespace kiv::harness::detail {

// What run() takes from the process, replaceable for the harness's own
// tests.
struct RunContext {
  std::vector<std::string_view> args;  // the program path first
  Environment environment;
  Sink* out = nullptr;
  Sink* err = nullptr;
  bool out_is_terminal = false;
  // Whether `err` is a terminal, and its width (empty: it does not say),
  // for the status line of --progress.
  bool err_is_terminal = false;
  std::function<std::optional<std::size_t>()> err_columns = [] {
    return std::optional<std::size_t>();
  };
  // Called before the cases of a run whose report on `out` is a document
  // (JSON, JUnit): from then on `out` keeps standard output to itself, and
  // what cases write there goes elsewhere. Empty in the harness's own tests.
  std::function<void()> reserve_out;
  Clock clock = &steady_now;
  const PacingClock* pacing_clock = &steady_pacing_clock;
  std::chrono::seconds long_running_after{60};
  // Told of the run as it is reported (kiv/harness/listener.h).
  std::vector<Listener*> listeners;
};

int run_with(const RunContext& context, std::span<const TestCase> registry);

}  // namespace kiv::harness::detail
