// The run's settings that the environment can give: worker count, capture,
// isolation, shuffling and time thresholds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "command_line/environment.h"
#include "command_line/options.h"
#include "report/time_thresholds.h"

namespace harness {

enum class Isolation : std::uint8_t { threads, processes };

struct RunConfig {
  std::size_t threads = 1;
  bool capture = true;
  Isolation isolation = Isolation::threads;
  std::optional<std::uint64_t> shuffle_seed;
  // Shown with --report-time and --ensure-time.
  TimeDisplay time;
  bool ensure_time = false;
};

// Capture is off with --no-capture or KIV_TEST_NOCAPTURE set to anything
// but "0".
bool capture_wanted(const Options& options, const Environment& env);

// KIV_TEST_THREADS when --test-threads is absent; KIV_TEST_ISOLATION
// ("thread" or "process") unless --force-run-in-process; under -Z
// unstable-options also KIV_TEST_SHUFFLE (anything but "0" shuffles),
// KIV_TEST_SHUFFLE_SEED, and the KIV_TEST_TIME_* thresholds with
// --report-time or --ensure-time. `clock_seed` seeds a shuffle that names
// no seed. The error names the variable and its value.
std::variant<RunConfig, std::string> resolve_run_config(const Options& options,
                                                        const Environment& env,
                                                        std::uint64_t (*clock_seed)());

// Processors this process may run on; 1 when that cannot be found out.
std::size_t available_processors();

}  // namespace harness
