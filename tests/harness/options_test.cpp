/*
 * Checks how a command line and environment variables become the settings of a run. The first
 * tests go through parse_command_line alone, with parse() for results that may be errors and
 * parsed() for lines that must be accepted. The Environment tests go through settled(), which
 * reads the settings and then settles them, with a map in place of the environment and a fixed
 * number in place of a random seed. The last test covers parse_unsigned, whose error texts also
 * appear inside the command line's messages.
 */
#include "config/options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/unsigned_text.h"

namespace {

// Hands back settings or error as they come, for tests that expect an error. The mode is passed in
// directly, so no variable is involved.
std::variant<kiv::harness::detail::Settings, kiv::harness::detail::HarnessError> parse(
    std::vector<std::string_view> args, bool unstable_mode = false) {
  return kiv::harness::detail::parse_command_line(args, unstable_mode);
}

// For lines that must be accepted. An error is recorded as a test failure and default settings are
// returned, so the caller's expectations still run; a fatal assertion could not be used in a
// function that returns a value.
kiv::harness::detail::Settings parsed(std::vector<std::string_view> args,
                                      bool unstable_mode = false) {
  auto result = parse(std::move(args), unstable_mode);
  if (auto* error = std::get_if<kiv::harness::detail::HarnessError>(&result)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<kiv::harness::detail::Settings>(std::move(result));
}

struct ErrorCase {
  std::vector<std::string_view> args;
  bool unstable_mode;
  std::string message;
};

// Compares whole messages, so a change of wording anywhere in the parser shows up here.
TEST(CommandLine, EveryCommandLineErrorHasItsMessage) {
  // The common tail of the messages for unstable options and formats; the rows put the quoted name
  // in front.
  const std::string unstable =
      " is unstable: it needs -Z unstable-options (and KIV_TEST_UNSTABLE=1)";
  // Some rows are easy to misread. In `-qx` the q is known, so the error names x. A repeated `-h`
  // is reported under its long name, help. `--fail-fast` and `--format=junit` fail even with the
  // unstable mode on, because the line must also carry `-Z unstable-options`; the switch without
  // the mode is an error of its own.
  const std::vector<ErrorCase> cases{
      {{"--frobnicate"}, false, "Unrecognized option: 'frobnicate'"},
      {{"--frobnicate=3"}, false, "Unrecognized option: 'frobnicate'"},
      {{"-x"}, false, "Unrecognized option: 'x'"},
      {{"-qx"}, false, "Unrecognized option: 'x'"},
      {{"--logfile"}, false, "Argument to option 'logfile' missing"},
      {{"--skip", "a", "--skip"}, false, "Argument to option 'skip' missing"},
      {{"-Z"}, true, "Argument to option 'Z' missing"},
      {{"--list", "--list"}, false, "Option 'list' given more than once"},
      {{"-q", "--quiet"}, false, "Option 'quiet' given more than once"},
      {{"-h", "-h"}, false, "Option 'help' given more than once"},
      {{"--color", "never", "--color=never"}, false, "Option 'color' given more than once"},
      {{"--list=yes"}, false, "Option 'list' does not take an argument"},
      {{"--ignored", "--include-ignored"},
       false,
       "the options --include-ignored and --ignored are mutually exclusive"},
      {{"--test-threads", "0"}, false, "argument for --test-threads must not be 0"},
      {{"--test-threads", "x"},
       false,
       "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
      {{"--test-threads="},
       false,
       "argument for --test-threads must be a number > 0 (error: cannot parse integer from empty "
       "string)"},
      {{"--test-threads", "99999999999999999999"},
       false,
       "argument for --test-threads must be a number > 0 (error: number too large to fit in target "
       "type)"},
      {{"--color", "sometimes"},
       false,
       "argument for --color must be auto, always, or never (was sometimes)"},
      {{"--format", "xml"},
       false,
       "argument for --format must be pretty, terse, json, junit or tap (was xml)"},
      {{"-Z", "unstable-options", "--shuffle-seed", "-1"},
       true,
       "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
      {{"-Z", "nightly"}, true, "Unrecognized option to `Z`"},
      {{"-Z", "unstable-options"},
       false,
       "the option `-Z` is accepted only in unstable mode (KIV_TEST_UNSTABLE=1)"},
      {{"--fail-fast"}, false, "the option `--fail-fast`" + unstable},
      {{"--fail-fast"}, true, "the option `--fail-fast`" + unstable},
      {{"--report-time"}, false, "the option `--report-time`" + unstable},
      {{"--ensure-time"}, false, "the option `--ensure-time`" + unstable},
      {{"--shuffle"}, false, "the option `--shuffle`" + unstable},
      {{"--shuffle-seed", "4"}, false, "the option `--shuffle-seed`" + unstable},
      {{"--force-run-in-process"}, false, "the option `--force-run-in-process`" + unstable},
      {{"--exclude-expected-failures"},
       false,
       "the option `--exclude-expected-failures`" + unstable},
      {{"--format", "json"}, false, "the format `json`" + unstable},
      {{"--format=junit"}, true, "the format `junit`" + unstable},
  };
  for (const ErrorCase& c : cases) {
    const auto result = parse(c.args, c.unstable_mode);
    const auto* error = std::get_if<kiv::harness::detail::HarnessError>(&result);
    // A row that is accepted ends the test here, before the null pointer would be used; the
    // message tells which row it was.
    ASSERT_NE(error, nullptr) << c.message;
    EXPECT_EQ(error->message, c.message);
  }
}

TEST(CommandLine, FreeArgumentsStandAnywhereAndValuesTakeTheirForms) {
  // Mixes filters with options, gives `--skip` in both its forms, and puts `--list` after the bare
  // `--`.
  const kiv::harness::detail::Settings options =
      parsed({"live", "--skip", "start", "--exact", "--skip=stop", "parse", "--test-threads=3",
              "--logfile", "-log", "--", "--list"});
  // After `--` everything is a free argument, so `--list` becomes a third filter and the list flag
  // stays off.
  EXPECT_EQ(options.plan.filters, (std::vector<std::string>{"live", "parse", "--list"}));
  EXPECT_EQ(options.plan.skips, (std::vector<std::string>{"start", "stop"}));
  EXPECT_TRUE(options.plan.exact);
  EXPECT_EQ(options.test_threads, 3u);
  EXPECT_EQ(options.report.logfile, "-log");  // a value may start with a dash
  EXPECT_FALSE(options.list);

  // A lone dash is a free argument, not an option without a name.
  EXPECT_EQ(parsed({"-"}).plan.filters, std::vector<std::string>{"-"});
  // One leading plus sign is part of a valid number.
  EXPECT_EQ(parsed({"--test-threads", "+2"}).test_threads, 2u);
}

TEST(CommandLine, FlagsAndChoices) {
  const kiv::harness::detail::Settings defaults = parsed({});
  EXPECT_EQ(defaults.report.format, kiv::harness::detail::Format::pretty);
  EXPECT_EQ(defaults.color, kiv::harness::detail::ColorChoice::automatic);
  EXPECT_EQ(defaults.plan.ignored, kiv::harness::detail::IgnoredCases::report);
  // A thread count that was not given stays empty at this stage; a number is chosen when the run
  // is settled.
  EXPECT_FALSE(defaults.test_threads.has_value());

  EXPECT_EQ(parsed({"-q"}).report.format, kiv::harness::detail::Format::terse);
  // The named format wins over `--quiet`, which alone would mean terse.
  EXPECT_EQ(parsed({"--quiet", "--format", "pretty"}).report.format,
            kiv::harness::detail::Format::pretty);
  EXPECT_EQ(parsed({"--format", "terse"}).report.format, kiv::harness::detail::Format::terse);
  EXPECT_EQ(parsed({"--color", "always"}).color, kiv::harness::detail::ColorChoice::always);
  EXPECT_EQ(parsed({"--ignored"}).plan.ignored, kiv::harness::detail::IgnoredCases::only);
  EXPECT_EQ(parsed({"--include-ignored"}).plan.ignored,
            kiv::harness::detail::IgnoredCases::include);
  EXPECT_TRUE(parsed({"--nocapture"}).no_capture);
  EXPECT_TRUE(parsed({"--no-capture", "--nocapture"}).no_capture);  // two options, one effect
  const kiv::harness::detail::Settings flags =
      parsed({"--bench", "--test", "--list", "--show-output"});
  // These flags do not exclude one another, unlike `--ignored` and `--include-ignored`.
  EXPECT_TRUE(flags.plan.bench && flags.plan.test && flags.list && flags.report.show_output);

  // Uses the joined form `-Zunstable-options`, and the largest 64-bit number as the seed, to show
  // that no bit of it is lost.
  const kiv::harness::detail::Settings unstable =
      parsed({"-Zunstable-options", "--format", "json", "--report-time", "--ensure-time",
              "--shuffle", "--shuffle-seed", "18446744073709551615", "--fail-fast",
              "--force-run-in-process", "--exclude-expected-failures"},
             true);
  EXPECT_TRUE(unstable.unstable_options);
  EXPECT_EQ(unstable.report.format, kiv::harness::detail::Format::json);
  EXPECT_TRUE(unstable.report_time && unstable.ensure_time && unstable.shuffle &&
              unstable.execution.fail_fast && unstable.force_run_in_process &&
              unstable.plan.exclude_expected_failures);
  EXPECT_EQ(unstable.plan.shuffle_seed, UINT64_MAX);
}

// Each flag sets its own member and no other, wherever that member lives,
// so that two members cannot trade places unnoticed.
TEST(CommandLine, EachFlagSetsItsOwnMemberAndNoOther) {
  using Settings = kiv::harness::detail::Settings;
  // An option and the way to read the member it should set. The readers capture nothing, so they
  // convert to plain function pointers.
  struct Flag {
    std::string_view option;
    bool (*read)(const Settings&);
  };
  const std::vector<Flag> flags{
      {"--force-run-in-process", [](const Settings& s) { return s.force_run_in_process; }},
      {"--exclude-expected-failures",
       [](const Settings& s) { return s.plan.exclude_expected_failures; }},
      {"--test", [](const Settings& s) { return s.plan.test; }},
      {"--bench", [](const Settings& s) { return s.plan.bench; }},
      {"--list", [](const Settings& s) { return s.list; }},
      {"--fail-fast", [](const Settings& s) { return s.execution.fail_fast; }},
      {"--no-capture", [](const Settings& s) { return s.no_capture; }},
      {"--exact", [](const Settings& s) { return s.plan.exact; }},
      {"--show-output", [](const Settings& s) { return s.report.show_output; }},
      {"--report-time", [](const Settings& s) { return s.report_time; }},
      {"--ensure-time", [](const Settings& s) { return s.ensure_time; }},
      {"--shuffle", [](const Settings& s) { return s.shuffle; }},
  };
  // Twelve command lines, each checked against all twelve members. A flag that also switched on
  // another would fail here: `--ensure-time`, for one, must leave report_time off, although a
  // settled run shows times because of it.
  for (const Flag& given : flags) {
    // The switch and the mode are given for every flag, as about half of them are refused
    // otherwise.
    const Settings settings = parsed({"-Zunstable-options", given.option}, true);
    for (const Flag& other : flags) {
      EXPECT_EQ(other.read(settings), other.option == given.option)
          << given.option << " and " << other.option;
    }
  }
}

// With help asked for, a bad color and an unstable option without its switch go unreported, but an
// unknown option is still an error.
TEST(CommandLine, HelpWinsOverValueErrorsButNotOverSyntaxErrors) {
  EXPECT_TRUE(parsed({"--color", "sometimes", "-h"}).help);
  EXPECT_TRUE(parsed({"--fail-fast", "--help"}).help);
  EXPECT_TRUE(
      std::holds_alternative<kiv::harness::detail::HarnessError>(parse({"--help", "--bogus"})));
  // The unstable mode is on so that the error comes from the unknown value `x` and not from the
  // missing mode.
  EXPECT_TRUE(std::holds_alternative<kiv::harness::detail::HarnessError>(
      parse({"--help", "-Z", "x"}, true)));
}

// The settings of a run of `args` under `variables`, or the error that
// stops it.
std::variant<kiv::harness::detail::Settings, kiv::harness::detail::HarnessError> settled(
    std::vector<std::string_view> args, std::map<std::string, std::string> variables) {
  // Answers from the map alone, and gives no value, rather than an empty string, for a name that
  // is not in it. It holds the map by reference, which is enough as it is used within this call.
  const kiv::harness::detail::Environment env =
      [&variables](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
  // The program's name goes first, as in argv; the report later takes its suite name from it.
  args.insert(args.begin(), "selftest");
  auto read = kiv::harness::detail::read_settings(args, env);
  // Settling is the second stage and runs only if reading succeeded. It changes the settings in
  // place, inside `read`, so the return at the end gives the settled ones. An error from either
  // stage comes back in the same form. The seed source answers 99 each time, which lets a test
  // recognise a seed that was drawn.
  if (auto* settings = std::get_if<kiv::harness::detail::Settings>(&read)) {
    if (auto error =
            kiv::harness::detail::settle_run(*settings, env, [] { return std::uint64_t{99}; })) {
      return *error;
    }
  }
  return read;
}

TEST(Environment, AVariableIsReadOnlyWhereItsRowAllows) {
  const std::map<std::string, std::string> unstable{{"KIV_TEST_UNSTABLE", "1"}};
  // Adds the unstable mode to a test's own variables. insert() keeps keys that are already there,
  // so a test's own value for the mode would win.
  const auto with = [&](std::map<std::string, std::string> more) {
    more.insert(unstable.begin(), unstable.end());
    return more;
  };
  // The option wins: its variable is not even checked.
  const auto seeded = settled({"-Zunstable-options", "--shuffle-seed", "5"},
                              with({{"KIV_TEST_SHUFFLE_SEED", "x"}}));
  // The value `x` is not a number, so reading it would have ended in an error instead of settings.
  ASSERT_TRUE(std::holds_alternative<kiv::harness::detail::Settings>(seeded));
  EXPECT_EQ(std::get<kiv::harness::detail::Settings>(seeded).plan.shuffle_seed, 5u);
  // An unstable variable needs the switch, not only the unstable mode.
  const auto unswitched =
      settled({}, with({{"KIV_TEST_SHUFFLE_SEED", "x"}, {"KIV_TEST_SHUFFLE", "1"}}));
  ASSERT_TRUE(std::holds_alternative<kiv::harness::detail::Settings>(unswitched));
  // KIV_TEST_SHUFFLE was passed over too: had it counted, a seed would have been drawn and 99
  // would stand here.
  EXPECT_EQ(std::get<kiv::harness::detail::Settings>(unswitched).plan.shuffle_seed, std::nullopt);
  // --force-run-in-process keeps the cases on threads, whatever the variable says.
  const auto in_process = settled({"-Zunstable-options", "--force-run-in-process"},
                                  with({{"KIV_TEST_ISOLATION", "bogus"}}));
  ASSERT_TRUE(std::holds_alternative<kiv::harness::detail::Settings>(in_process));
  EXPECT_EQ(std::get<kiv::harness::detail::Settings>(in_process).execution.isolation,
            kiv::harness::detail::Isolation::threads);
}

// A settled run's parts are complete: the facts that two parts take are
// the same in both, and the protocol files keep the variable that named them.
TEST(Environment, ASettledRunGivesEachPartWhatItTakes) {
  using namespace std::chrono_literals;
  // Each input is picked to leave a mark that can be told apart below: 3 threads, limits of 7 and
  // 9 ms, shard 2 of 4, and two file names.
  const auto run = settled(
      {"-Zunstable-options", "--test-threads", "3", "--fail-fast", "--ensure-time", "--shuffle"},
      {{"KIV_TEST_UNSTABLE", "1"},
       {"KIV_TEST_TIME_UNIT", "7,9"},
       {"TEST_TOTAL_SHARDS", "4"},
       {"TEST_SHARD_INDEX", "2"},
       {"XML_OUTPUT_FILE", "out.xml"},
       {"TEST_PREMATURE_EXIT_FILE", "gone"}});
  ASSERT_TRUE(std::holds_alternative<kiv::harness::detail::Settings>(run));
  const auto& settings = std::get<kiv::harness::detail::Settings>(run);
  const auto& plan = settings.plan;
  const auto& execution = settings.execution;
  const auto& report = settings.report;

  // The execution and the report each carry their own copy of the thread count, and the two must
  // agree.
  EXPECT_EQ(execution.threads, 3u);
  EXPECT_EQ(report.threads, 3u);
  // `--shuffle` without a seed draws one from settled()'s source. The plan orders by it and the
  // report names it, so a difference would make the reported order impossible to repeat.
  EXPECT_EQ(plan.shuffle_seed, 99u);
  EXPECT_EQ(report.shuffle_seed, 99u);
  EXPECT_TRUE(execution.fail_fast && report.fail_fast);
  // Asserted first, because the next lines look inside the optional.
  ASSERT_TRUE(plan.shard.has_value());
  EXPECT_EQ(plan.shard->index, 2u);
  EXPECT_EQ(plan.shard->total, 4u);

  // `--report-time` was not given; `--ensure-time` is enough to have times shown.
  EXPECT_TRUE(report.time.shown);
  // "7,9" is read as the warning threshold and then the critical one, in milliseconds.
  EXPECT_EQ(report.time.thresholds.unit.warn, 7ms);
  EXPECT_EQ(report.time.thresholds.unit.critical, 9ms);
  // Both parts get the same limit. The variable sets the unit thresholds alone, so the integration
  // limit keeps its default of 1000 ms.
  for (const auto* limit : {&execution.time_limit, &report.time_limit}) {
    EXPECT_TRUE(limit->enforced);
    EXPECT_EQ(limit->thresholds.unit.critical, 9ms);
    EXPECT_EQ(limit->thresholds.integration.critical, 1000ms);
  }
  EXPECT_EQ(report.suite_name, "selftest");
  EXPECT_TRUE(execution.capture);

  const auto& files = settings.files;
  // None of the variables above names a shard status file, so this one stays empty instead of
  // holding an empty path.
  EXPECT_FALSE(files.shard_status.has_value());
  ASSERT_TRUE(files.xml_output.has_value());
  EXPECT_EQ(files.xml_output->path, "out.xml");
  // The variable's name travels with the path, so that a later message about the file can say
  // where the path came from.
  EXPECT_EQ(files.xml_output->variable, "XML_OUTPUT_FILE");
  ASSERT_TRUE(files.premature_exit.has_value());
  EXPECT_EQ(files.premature_exit->path, "gone");
  EXPECT_EQ(files.premature_exit->variable, "TEST_PREMATURE_EXIT_FILE");

  // Without the options, neither part limits time or stops early.
  const auto plain = settled({}, {});
  ASSERT_TRUE(std::holds_alternative<kiv::harness::detail::Settings>(plain));
  const auto& defaults = std::get<kiv::harness::detail::Settings>(plain);
  EXPECT_FALSE(defaults.execution.time_limit.enforced || defaults.report.time_limit.enforced);
  EXPECT_FALSE(defaults.execution.fail_fast || defaults.report.fail_fast);
  EXPECT_FALSE(defaults.report.time.shown);
  // Nothing here gives a thread count, so the test asks for agreement and not for a certain
  // number.
  EXPECT_EQ(defaults.report.threads, defaults.execution.threads);
}

// Digits are taken one at a time and the first problem decides. In twenty nines followed by x, the
// number overflows before the x is reached, so the error is the size and not the digit. Spaces are
// not skipped, and a plus sign needs a digit after it.
TEST(UnsignedText, ReadsLeftToRightAndNamesTheFirstProblem) {
  const std::vector<std::pair<std::string_view, std::string>> errors{
      {"", "cannot parse integer from empty string"},
      {"+", "invalid digit found in string"},
      {"-1", "invalid digit found in string"},
      {"1x", "invalid digit found in string"},
      {" 1", "invalid digit found in string"},
      {"18446744073709551616", "number too large to fit in target type"},
      {"99999999999999999999x", "number too large to fit in target type"},
  };
  for (const auto& [text, message] : errors) {
    const auto result = kiv::harness::detail::parse_unsigned(text);
    ASSERT_TRUE(std::holds_alternative<kiv::harness::detail::NumberError>(result)) << text;
    EXPECT_EQ(std::get<kiv::harness::detail::NumberError>(result).text, message) << text;
  }
  // The largest 64-bit value is still accepted; one more, in the table above, is too large.
  EXPECT_EQ(std::get<std::uint64_t>(kiv::harness::detail::parse_unsigned("18446744073709551615")),
            UINT64_MAX);
  // Leading zeros are allowed and do not make the number octal.
  EXPECT_EQ(std::get<std::uint64_t>(kiv::harness::detail::parse_unsigned("+007")), 7u);
  // The second argument is the largest value allowed, so with 255 the number 256 is refused though
  // it would fit in 64 bits.
  EXPECT_TRUE(std::holds_alternative<kiv::harness::detail::NumberError>(
      kiv::harness::detail::parse_unsigned("256", 255)));
}

}  // namespace
