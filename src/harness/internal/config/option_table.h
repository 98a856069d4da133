// The option table: every option of the test program and every environment
// variable it reads, one row each, or one row for an option and the
// variable that stands in for it. The command line parser, --help, the
// environment reading, the messages about a setting and the tables of
// docs/harness-reference.md all come from these rows; a variable's name is
// written here and nowhere else.
//
// A new option or variable is a row here, in option_table, bound to its
// member of Settings (config/settings.h), or of the part of Settings that
// takes it (config/slices.h) through bind::in, by a binding of
// config/option_bindings.h, and the reference's tables, which a test holds to
// this one.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "config/choice_set.h"
#include "config/color_choices.h"
#include "config/formats.h"
#include "config/option_bindings.h"
#include "config/option_row.h"
#include "config/progress_choices.h"
#include "config/settings.h"

namespace kiv::harness::detail {
namespace option_rows {

// Writes the same member as the row `ignored`, with another value. set_flag simply assigns, so if
// both were applied the later one would decide; the rows themselves do not refuse the pair.
inline constexpr OptionRow include_ignored{
    .long_name = "include-ignored",
    .help = "Run ignored and not ignored tests",
    .binding = bind::flag<bind::in<&Settings::plan, &PlanSettings::ignored>, IgnoredCases::include>,
};
inline constexpr OptionRow ignored{
    .long_name = "ignored",
    .help = "Run only ignored tests",
    .binding = bind::flag<bind::in<&Settings::plan, &PlanSettings::ignored>, IgnoredCases::only>,
};
// This row names no variable, so KIV_TEST_ISOLATION can ask for processes while only the command
// line can overrule it through this flag.
inline constexpr OptionRow force_run_in_process{
    .long_name = "force-run-in-process",
    .help =
        "Run every test inside the test process, even when\n"
        "KIV_TEST_ISOLATION asks for processes",
    .unstable = true,
    .binding = bind::flag<&Settings::force_run_in_process>,
};
// The member belongs to a part of Settings, so it goes through bind::in; a member of Settings
// itself is named directly. The flag's Value is left at its default, true.
inline constexpr OptionRow exclude_expected_failures{
    .long_name = "exclude-expected-failures",
    .help = "Excludes tests marked as expected failures",
    .unstable = true,
    .binding = bind::flag<bind::in<&Settings::plan, &PlanSettings::exclude_expected_failures>>,
};
inline constexpr OptionRow test{
    .long_name = "test",
    .help = "Run tests and not benchmarks",
    .binding = bind::flag<bind::in<&Settings::plan, &PlanSettings::test>>,
};
// Sets a member apart from the one `test` sets, so giving both options leaves both true; neither
// clears the other.
inline constexpr OptionRow bench{
    .long_name = "bench",
    .help = "Run benchmarks instead of tests",
    .binding = bind::flag<bind::in<&Settings::plan, &PlanSettings::bench>>,
};
inline constexpr OptionRow list{
    .long_name = "list",
    .help = "List all tests and benchmarks",
    .binding = bind::flag<&Settings::list>,
};
inline constexpr OptionRow fail_fast{
    .long_name = "fail-fast",
    .help = "Don't start new tests after the first failure",
    .unstable = true,
    .binding = bind::flag<bind::in<&Settings::execution, &ExecutionSettings::fail_fast>>,
};
// count refuses 0, so --repeat=0 gives "argument for --repeat must not be 0". The maximum of
// SIZE_MAX refuses a number that would not fit a std::size_t where that is narrower than 64 bits.
inline constexpr OptionRow repeat{
    .long_name = "repeat",
    .value_name = "N",
    .help =
        "Run the selected tests N times, each time a pass of its own; the\n"
        "summary gives the totals and the passes that failed",
    .binding = bind::count<&Settings::repeat, SIZE_MAX>,
};
// The binding sets this flag alone and does not look at --repeat, so it is accepted without it.
inline constexpr OptionRow until_fail{
    .long_name = "until-fail",
    .help = "With --repeat, stop after the first pass in which a test failed",
    .binding = bind::flag<&Settings::until_fail>,
};
inline constexpr OptionRow help{
    .short_name = 'h',
    .long_name = "help",
    .help = "Display this message",
    .binding = bind::flag<&Settings::help>,
};
// The path is kept as written; the binding neither opens nor checks it.
inline constexpr OptionRow logfile{
    .long_name = "logfile",
    .value_name = "PATH",
    .help = "Write logs to the specified file (deprecated)",
    .binding = bind::text<bind::in<&Settings::report, &ReportSettings::logfile>>,
};
// The variable turns the flag on for any value but "0". With "0" the member is left as it was and
// not cleared, so KIV_TEST_NOCAPTURE=0 does not undo --no-capture.
inline constexpr OptionRow no_capture{
    .long_name = "no-capture",
    .help = "don't capture stdout/stderr of each task, allow printing directly",
    .variable = "KIV_TEST_NOCAPTURE",
    .reading = Reading::with_command_line,
    .binding = bind::flag<&Settings::no_capture>,
};
// A second spelling that sets the same member as no_capture, left out of --help. The variable
// stays on the other row, so it is read in one place.
inline constexpr OptionRow nocapture{
    .long_name = "nocapture",
    .listed = false,
    .binding = bind::flag<&Settings::no_capture>,
};
// The option wins because number_variable returns at once when the member is already set. With
// --test-threads=4 a KIV_TEST_THREADS of "abc" is not even parsed; without the option it is a
// usage error, as is "0". This needs the command line to be applied before the variables.
inline constexpr OptionRow test_threads{
    .long_name = "test-threads",
    .value_name = "n_threads",
    .help = "Number of threads used for running tests in parallel",
    .variable = "KIV_TEST_THREADS",
    .binding = bind::count<&Settings::test_threads, SIZE_MAX>,
};
// A variable without an option: has_option is false for it, and with both names empty the lookups
// below must not find it. Reading stays at for_run, so a bad value does not make --help or --list
// fail.
inline constexpr OptionRow isolation{
    .variable = "KIV_TEST_ISOLATION",
    .binding = bind::isolation,
};
inline constexpr OptionRow case_timeout{
    .variable = "KIV_TEST_TIMEOUT",
    .binding = bind::case_timeout,
};
// Takes whole seconds from 1 to 1,000,000,000. A 0 or a larger number is refused with "it should
// be a positive integer".
inline constexpr OptionRow slow_after{
    .variable = "KIV_TEST_SLOW",
    .binding = bind::seconds_variable<&Settings::slow_seconds>,
};
// Bound with number and not count because 0 is a proper answer here: no further try.
inline constexpr OptionRow retries{
    .long_name = "retries",
    .value_name = "N",
    .help =
        "Run a failed test again, up to N more times, in a fresh process in the\n"
        "process modes; a test that passes on a later try is flaky",
    .variable = "KIV_TEST_RETRIES",
    .binding = bind::number<bind::in<&Settings::execution, &ExecutionSettings::retries>>,
};
inline constexpr OptionRow leaks{
    .variable = "KIV_TEST_LEAKS",
    .binding = bind::leaks,
};
// repeatable and bind::texts belong together: `--skip a --skip b` appends both, in that order,
// where a binding that assigns would keep just the last.
inline constexpr OptionRow skip{
    .long_name = "skip",
    .value_name = "FILTER",
    .help = "Skip tests whose names contain FILTER (this flag can be used multiple times)",
    .repeatable = true,
    .binding = bind::texts<bind::in<&Settings::plan, &PlanSettings::skips>>,
};
// The expression is kept as plain text, so this binding does not refuse a malformed one; whatever
// parses it later has to report that.
inline constexpr OptionRow filter_expr{
    .long_name = "filter-expr",
    .value_name = "EXPR",
    .help =
        "Run only tests that EXPR selects (and the filters and --skip let through):\n"
        "name(GLOB), name(/REGEX/), exact(NAME), tag(T), kind(K), file(GLOB) or ignored(),\n"
        "combined with not (!), and (&), or (|) and parentheses",
    .binding = bind::text<bind::in<&Settings::plan, &PlanSettings::filter_expression>>,
};
// keep_variable writes only while the member is unset, so --state-dir=a with KIV_TEST_STATE_DIR=b
// keeps a.
inline constexpr OptionRow state_dir{
    .long_name = "state-dir",
    .value_name = "DIR",
    .help =
        "Record each test's verdict and time in DIR, created when missing,\n"
        "for --rerun-failed; nothing is recorded without it",
    .variable = "KIV_TEST_STATE_DIR",
    .reading = Reading::with_command_line,
    .binding = bind::text<&Settings::state_dir>,
};
inline constexpr OptionRow rerun_failed{
    .long_name = "rerun-failed",
    .help =
        "Run only the tests that failed, timed out, crashed or did not finish\n"
        "in their last recorded run (needs a state directory)",
    .binding = bind::flag<&Settings::rerun_failed>,
};
// Applied first so that an explicit --format wins wherever it stands: both `-q --format=pretty`
// and `--format=pretty -q` end as pretty.
inline constexpr OptionRow quiet{
    .short_name = 'q',
    .long_name = "quiet",
    .help = "Display one character per test instead of one line. Alias to --format=terse",
    .applied_first = true,
    .binding = bind::flag<bind::in<&Settings::report, &ReportSettings::format>, Format::terse>,
};
inline constexpr OptionRow exact{
    .long_name = "exact",
    .help = "Exactly match filters rather than by substring",
    .binding = bind::flag<bind::in<&Settings::plan, &PlanSettings::exact>>,
};
// The value name and the help are views of texts built at compile time from color_choices, so a
// change to the choices reaches --help without an edit here.
inline constexpr OptionRow color{
    .long_name = "color",
    .value_name = value_name_of<color_choices>.view(),
    .help = help_of<color_choices>.view(),
    .binding = bind::color,
};
// Unlike the variable of a flag, any text that is not empty counts here: NO_COLOR=0 sets the
// member, and an empty NO_COLOR clears it.
inline constexpr OptionRow no_color{
    .variable = "NO_COLOR",
    .reading = Reading::with_command_line,
    .binding = bind::on_unless_empty<&Settings::no_color>,
};
// The row is not marked unstable because only some of its values are; the binding makes that check
// for the chosen format, which is why -Z has to be applied before it.
inline constexpr OptionRow format{
    .long_name = "format",
    .value_name = value_name_of<formats>.view(),
    .help = help_of<formats>.view(),
    .binding = bind::format,
};
inline constexpr OptionRow show_output{
    .long_name = "show-output",
    .help = "Show captured stdout of successful tests",
    .binding = bind::flag<bind::in<&Settings::report, &ReportSettings::show_output>>,
};
inline constexpr OptionRow progress{
    .long_name = "progress",
    .value_name = value_name_of<progress_choices>.view(),
    .help = help_of<progress_choices>.view(),
    .variable = "KIV_TEST_PROGRESS",
    // Read with the command line: the console's report is set up before
    // the rest of the run is settled.
    .reading = Reading::with_command_line,
    .binding = bind::progress,
};
// 0 is accepted, since number has no lower limit above it. The binding's variable half stays idle
// because the row names no variable.
inline constexpr OptionRow slowest{
    .long_name = "slowest",
    .value_name = "N",
    .help = "End the pretty and terse summaries with the N slowest tests and their times",
    .binding = bind::number<bind::in<&Settings::report, &ReportSettings::slowest>>,
};
// The value name makes -Z take a value, and is also the text of the value it takes. Having no long
// name, the option appears in messages as -Z.
inline constexpr OptionRow unstable_options{
    .short_name = 'Z',
    .value_name = "unstable-options",
    .help =
        "Enable the experimental options listed at the end;\n"
        "accepted only when KIV_TEST_UNSTABLE=1",
    .binding = bind::unstable_options,
};
// Read by read_settings before the command line, whose -Z it lets in; it
// sets nothing itself.
inline constexpr OptionRow unstable_mode{
    .variable = "KIV_TEST_UNSTABLE",
    .reading = Reading::with_command_line,
};
// The default thresholds are repeated here as plain text, so a change to the defaults needs a
// change to this help as well.
inline constexpr OptionRow report_time{
    .long_name = "report-time",
    .help =
        "Show execution time of each test.\n"
        "Times are coloured against warning and critical thresholds, by default\n"
        "50,100 ms for unit tests and 500,1000 ms for integration and documentation\n"
        "tests; set KIV_TEST_TIME_UNIT, KIV_TEST_TIME_INTEGRATION or\n"
        "KIV_TEST_TIME_DOCTEST to WARN_MS,CRITICAL_MS to change them",
    .unstable = true,
    .binding = bind::flag<&Settings::report_time>,
};
// Either this flag or report_time is enough to make threshold_variable read the KIV_TEST_TIME_
// variables.
inline constexpr OptionRow ensure_time{
    .long_name = "ensure-time",
    .help =
        "Treat excess of the test execution time limit as error.\n"
        "A test that runs longer than the critical threshold of its kind (see\n"
        "--report-time) fails; the times are shown as with --report-time",
    .unstable = true,
    .binding = bind::flag<&Settings::ensure_time>,
};
// Being unstable applies to the variable too: KIV_TEST_SHUFFLE=1 without -Z unstable-options is
// not read and does not shuffle.
inline constexpr OptionRow shuffle{
    .long_name = "shuffle",
    .help = "Run tests in random order",
    .variable = "KIV_TEST_SHUFFLE",
    .unstable = true,
    .binding = bind::flag<&Settings::shuffle>,
};
// Takes the full 64-bit range, 0 included. The binding stores only the seed and leaves
// Settings::shuffle alone, so code that decides on the order has to look at both members.
inline constexpr OptionRow shuffle_seed{
    .long_name = "shuffle-seed",
    .value_name = "SEED",
    .help = "Run tests in random order; seed the random number generator with SEED",
    .variable = "KIV_TEST_SHUFFLE_SEED",
    .unstable = true,
    .binding = bind::number<bind::in<&Settings::plan, &PlanSettings::shuffle_seed>>,
};
// Ignored, even when malformed, unless report_time or ensure_time is already set, so those flags
// must be settled before this is read. "50,100" is taken; "200,100" is refused because the warning
// time is above the critical one.
inline constexpr OptionRow unit_time{
    .variable = "KIV_TEST_TIME_UNIT",
    .binding = bind::threshold<&TimeThresholds::unit>,
};
inline constexpr OptionRow integration_time{
    .variable = "KIV_TEST_TIME_INTEGRATION",
    .binding = bind::threshold<&TimeThresholds::integration>,
};
inline constexpr OptionRow doc_time{
    .variable = "KIV_TEST_TIME_DOCTEST",
    .binding = bind::threshold<&TimeThresholds::doc>,
};
inline constexpr OptionRow total_shards{
    .variable = "TEST_TOTAL_SHARDS",
    .binding = bind::total_shards,
};
inline constexpr OptionRow shard_index{
    .variable = "TEST_SHARD_INDEX",
    .binding = bind::shard_index,
};
// The path is stored with the variable's name, so that a later failure on the file can say which
// variable asked for it. An empty value is stored like any other.
inline constexpr OptionRow shard_status_file{
    .variable = "TEST_SHARD_STATUS_FILE",
    .binding = bind::protocol_file<bind::in<&Settings::files, &ProtocolFiles::shard_status>>,
};
inline constexpr OptionRow xml_output_file{
    .variable = "XML_OUTPUT_FILE",
    .binding = bind::protocol_file<bind::in<&Settings::files, &ProtocolFiles::xml_output>>,
};
inline constexpr OptionRow premature_exit_file{
    .variable = "TEST_PREMATURE_EXIT_FILE",
    .binding = bind::protocol_file<bind::in<&Settings::files, &ProtocolFiles::premature_exit>>,
};

}  // namespace option_rows

// The rows in order: the options' order in --help and the reference, and the
// order in which the variables are read, so that one a later one depends on
// (the shard total, for the index) comes first. A variable without an
// option sits beside the option it goes with.
inline constexpr std::array option_table{
    &option_rows::include_ignored,
    &option_rows::ignored,
    &option_rows::force_run_in_process,
    &option_rows::exclude_expected_failures,
    &option_rows::test,
    &option_rows::bench,
    &option_rows::list,
    &option_rows::fail_fast,
    &option_rows::repeat,
    &option_rows::until_fail,
    &option_rows::help,
    &option_rows::logfile,
    &option_rows::no_capture,
    &option_rows::nocapture,
    &option_rows::test_threads,
    &option_rows::isolation,
    &option_rows::case_timeout,
    &option_rows::slow_after,
    &option_rows::retries,
    &option_rows::leaks,
    &option_rows::skip,
    &option_rows::filter_expr,
    &option_rows::state_dir,
    &option_rows::rerun_failed,
    &option_rows::quiet,
    &option_rows::exact,
    &option_rows::color,
    &option_rows::no_color,
    &option_rows::format,
    &option_rows::show_output,
    &option_rows::progress,
    &option_rows::slowest,
    &option_rows::unstable_options,
    &option_rows::unstable_mode,
    &option_rows::report_time,
    &option_rows::ensure_time,
    &option_rows::shuffle,
    &option_rows::shuffle_seed,
    &option_rows::unit_time,
    &option_rows::integration_time,
    &option_rows::doc_time,
    &option_rows::total_shards,
    &option_rows::shard_index,
    &option_rows::shard_status_file,
    &option_rows::xml_output_file,
    &option_rows::premature_exit_file,
};

// Returns a pointer into the table, or nullptr for an unknown name. The name comes without its
// dashes and must match in full; abbreviations are not found. Being constexpr, a lookup of a fixed
// name can be done at compile time.
constexpr const OptionRow* find_long_option(std::string_view name) {
  for (const OptionRow* row : option_table) {
    // Rows without a long name hold an empty one. Without the first test an empty name, as in the
    // argument `--=x`, would find the first such row, `isolation`.
    if (!row->long_name.empty() && row->long_name == name) return row;
  }
  return nullptr;
}

// The short-name counterpart of find_long_option, with the same result for an unknown name.
constexpr const OptionRow* find_short_option(char name) {
  for (const OptionRow* row : option_table) {
    // '\0' marks a row without a short name, so a search for '\0' must not match; it would
    // otherwise return the first row of the table.
    if (row->short_name != '\0' && row->short_name == name) return row;
  }
  return nullptr;
}

}  // namespace kiv::harness::detail
