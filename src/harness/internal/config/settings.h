// The settings of one run, decided once from the command line and the
// environment. They hold the parts that the plan, the execution, the
// reports and the protocol files take (config/slices.h), and what decides
// those parts.
//
// A new option or environment variable is one row of the option table
// (config/option_table.h), bound to its member here or in its part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "config/environment.h"
#include "config/harness_error.h"
#include "config/progress_choices.h"
#include "config/slices.h"

namespace kiv::harness::detail {

struct Settings {
  // The parts of the run, each filled by the rows of the option table that
  // concern it and by settle_run, and handed as they are to the part of the
  // run that takes it.
  PlanSettings plan;
  ExecutionSettings execution;
  ReportSettings report;
  ProtocolFiles files;

  // Given by the command line and decided into the parts above; each is
  // bound to its row of the option table. A variable that stands in for an
  // option, read when the option is absent, sets the same member.
  bool force_run_in_process = false;
  bool list = false;
  bool help = false;
  bool no_capture = false;
  std::optional<std::size_t> test_threads;
  ColorChoice color = ColorChoice::automatic;
  // Empty: neither --progress nor its variable was given (auto).
  std::optional<ProgressChoice> progress;
  bool unstable_options = false;  // -Z unstable-options
  bool report_time = false;
  bool ensure_time = false;
  bool shuffle = false;
  // KIV_TEST_SLOW: when a case running beside others gets its line.
  std::optional<std::uint64_t> slow_seconds;
  // --repeat, into ReportSettings::passes; --until-fail.
  std::optional<std::size_t> repeat;
  bool until_fail = false;
  // --state-dir, or its variable; --rerun-failed needs it (run/run_state.h).
  std::optional<std::string> state_dir;
  bool rerun_failed = false;

  // Decided by read_settings.
  std::string program;  // as invoked, for --help
  // `--color auto` does not colour.
  bool no_color = false;
};

// `argv` holds the program path first. Parses the command line and reads
// the variables read with it (unstable mode, capture, colour), which is
// enough for --help and --list. The variables and their effects are the
// table of docs/harness-reference.md.
std::variant<Settings, HarnessError> read_settings(std::span<const std::string_view> argv,
                                                   const Environment& env);

// What only a run needs, so that --help and --list never fail on it: the
// worker count, the isolation, the shuffle seed, the time thresholds, the
// shard and the files a build system asks for. It also gives each part the
// facts it shares with another (the worker count, the seed, fail-fast, the
// time limit), so that the parts are complete once the run is settled.
// `clock_seed` seeds a shuffle that names no seed. The error names the
// environment variable and its value.
std::optional<HarnessError> settle_run(Settings& settings, const Environment& env,
                                       std::uint64_t (*clock_seed)());

// Processors this process may run on; 1 when that cannot be found out.
std::size_t available_processors();

}  // namespace kiv::harness::detail
