// The settings of one run, decided once from the command line and the
// environment; run() cuts them into the parts that the plan, the execution
// and the reports take (config/slices.h).
//
// A new option or environment variable is one row of the option table
// (config/option_table.h), bound to its member here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/environment.h"
#include "config/harness_error.h"
#include "config/slices.h"
#include "config/time_thresholds.h"
#include "os/clock.h"

namespace kiv::harness::detail {

struct Settings {
  // Given by the command line; each is bound to its row of the option
  // table. A variable that stands in for an option, read when the option is
  // absent, sets the same member.
  std::vector<std::string> filters;
  std::vector<std::string> skips;
  bool exact = false;
  IgnoredCases ignored = IgnoredCases::report;
  bool force_run_in_process = false;
  bool exclude_expected_failures = false;
  bool test = false;
  bool bench = false;
  bool list = false;
  bool fail_fast = false;
  bool help = false;
  std::optional<std::string> logfile;
  bool no_capture = false;
  std::optional<std::size_t> test_threads;
  ColorChoice color = ColorChoice::automatic;
  Format format = Format::pretty;
  bool show_output = false;
  bool unstable_options = false;  // -Z unstable-options
  bool report_time = false;
  bool ensure_time = false;
  bool shuffle = false;
  // --shuffle-seed; after settle_run, the seed of any shuffled run.
  std::optional<std::uint64_t> shuffle_seed;

  // Decided by read_settings.
  std::string program;     // as invoked, for --help
  std::string suite_name;  // the program's file name: the JUnit suite and class
  bool capture = true;
  // `--color auto` does not colour.
  bool no_color = false;

  // Decided by settle_run, for a run only.
  std::size_t threads = 1;  // workers, at least 1
  Isolation isolation = Isolation::threads;
  // How long a case may run in a process of its own.
  std::optional<std::chrono::milliseconds> case_timeout;
  TimeDisplay time;  // shown with --report-time or --ensure-time
  // The protocol of build systems that spread tests over shards and
  // collect report files.
  std::optional<Shard> shard;
  std::optional<std::string> shard_status_file;
  std::optional<std::string> xml_output_file;
  std::optional<std::string> premature_exit_file;

  // The process's clock and the time after which a case running alongside
  // others gets a line; the harness's own tests replace them.
  Clock clock = &steady_now;
  std::chrono::seconds long_running_after{60};
};

// `argv` holds the program path first. Parses the command line and reads
// the variables read with it (unstable mode, capture, colour), which is
// enough for --help and --list. The variables and their effects are the
// table of docs/harness-reference.md.
std::variant<Settings, HarnessError> read_settings(std::span<const std::string_view> argv,
                                                   const Environment& env);

// What only a run needs, so that --help and --list never fail on it: the
// worker count, the isolation, the shuffle seed, the time thresholds, the
// shard and the files a build system asks for.
// `clock_seed` seeds a shuffle that names no seed. The error names the
// environment variable and its value.
std::optional<HarnessError> settle_run(Settings& settings, const Environment& env,
                                       std::uint64_t (*clock_seed)());

// The parts of a settled run, for the parts of the run that take them.
PlanSettings plan_settings(const Settings& settings);
ExecutionSettings execution_settings(const Settings& settings);
ReportSettings report_settings(const Settings& settings);
ProtocolFiles protocol_files(const Settings& settings);

// Processors this process may run on; 1 when that cannot be found out.
std::size_t available_processors();

}  // namespace kiv::harness::detail
