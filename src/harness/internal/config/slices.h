// The parts of a run's configuration, each handed to the one part of the
// run that needs it: the plan (which cases, in which order), the execution
// (where and how they run), the report (what the console and the report
// files show) and the files a build system asks for. Settings
// (config/settings.h) holds them, the option rows fill them member by
// member, and run() hands each as it is once the run is settled; no other
// room sees Settings.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/color_choices.h"
#include "config/formats.h"
#include "config/isolations.h"
#include "config/time_thresholds.h"
#include "os/clock.h"

namespace kiv::harness::detail {

// What happens to cases marked ignored: reported as ignored without running
// (the default), run like the others, or the only ones selected and run.
enum class IgnoredCases : std::uint8_t { report, include, only };

// One shard of a run spread over several processes or machines: the cases
// whose name hash modulo `total` is `index` (plan/sharding.h).
struct Shard {
  std::uint64_t index = 0;  // below total
  std::uint64_t total = 1;  // at least 1
};

// Which cases run, and in which order.
struct PlanSettings {
  std::vector<std::string> filters;
  std::vector<std::string> skips;
  bool exact = false;
  // --filter-expr as written; the plan parses it (plan/filter_expression.h).
  std::optional<std::string> filter_expression;
  IgnoredCases ignored = IgnoredCases::report;
  bool exclude_expected_failures = false;
  bool test = false;
  bool bench = false;
  std::optional<Shard> shard;
  std::optional<std::uint64_t> shuffle_seed;
};

// Where and how the cases run.
struct ExecutionSettings {
  std::size_t threads = 1;  // workers, at least 1
  Isolation isolation = Isolation::threads;
  bool capture = true;
  bool fail_fast = false;
  // With --ensure-time, a case over its time fails, and fail-fast counts it.
  TimeLimit time_limit;
  // How long a case may run in a process of its own.
  std::optional<std::chrono::milliseconds> case_timeout;
  // How many more times a failed case runs (--retries); a case's own
  // with_retries wins.
  std::optional<std::uint64_t> retries;
  // The process modes: a case that leaves processes running fails for it
  // (else the leak is only reported).
  bool leaks_fail = false;
  // The process's clock and the time after which a case running alongside
  // others gets a line; the harness's own tests replace them.
  Clock clock = &steady_now;
  std::chrono::seconds long_running_after{60};
  // The process modes: the descriptors above standard error that the test
  // program had open before the harness opened any of its own. A child
  // keeps these for its cases and closes every other.
  std::vector<int> program_descriptors;
  // What the scheduler and the executors go by (os/clock.h).
  const PacingClock* pacing_clock = &steady_pacing_clock;
};

// What the reports show.
struct ReportSettings {
  Format format = Format::pretty;
  bool show_output = false;
  TimeDisplay time;  // shown with --report-time or --ensure-time
  TimeLimit time_limit;
  std::string suite_name;  // the program's file name: the JUnit suite and class
  // The seed of a shuffled run, shown so that its order can be repeated.
  std::optional<std::uint64_t> shuffle_seed;
  // The reasons and layout that depend on how the run went.
  bool fail_fast = false;
  std::size_t threads = 1;
  std::optional<std::string> logfile;
  // The status line of the pretty report is drawn on standard error: decided
  // by run() from --progress and the terminal.
  bool progress_line = false;
  // --slowest N: the summary ends with the N slowest cases.
  std::optional<std::uint64_t> slowest;
  // How many times the selection runs (--repeat): each time a pass.
  std::size_t passes = 1;
};

// A file that a build system names in an environment variable: its path,
// and the variable, for the messages about it.
struct ProtocolFile {
  std::string path;
  std::string_view variable;
};

// The protocol of build systems that spread tests over shards and collect
// report files.
struct ProtocolFiles {
  std::optional<ProtocolFile> shard_status;
  std::optional<ProtocolFile> xml_output;
  std::optional<ProtocolFile> premature_exit;
};

}  // namespace kiv::harness::detail
