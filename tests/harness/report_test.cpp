// The console report, listing, selection and errors of whole runs, inside
// this process with one worker and a fixed clock, so that the text is
// deterministic to the byte.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "in_process_run.h"
#include "kiv/harness/checks.h"
#include "kiv/harness/run.h"
#include "kiv/harness/test_case.h"

namespace {

using harness_test::run_in_process;

// One case for each kind of result: a pass with output, a failure with output and a message, an
// ignored case with a reason, a silent pass, and an ignored case without a reason. Many tests
// below spell out counts and text from this table, so a change here changes their expectations
// too.
constexpr std::array report_cases{
    kiv::harness::test("alpha_passes", [] { std::cout << "hello from alpha\n"; }),
    kiv::harness::test("beta_fails",
                       [] {
                         // Goes to standard error on purpose: the report must show it under the
                         // heading "beta_fails stdout", ahead of the note, as it does for standard
                         // output.
                         std::cerr << "before the failure\n";
                         return kiv::harness::Outcome::failure("beta said no");
                       }),
    kiv::harness::test("delta_ignored_reason", [] {}).mark_ignored("slow"),
    kiv::harness::test("epsilon_passes", [] {}),
    kiv::harness::test("gamma_ignored", [] {}).mark_ignored(),
};
// The registry must be sorted by name without duplicates. Checking it at compile time makes a case
// added in the wrong place a build error.
static_assert(kiv::harness::is_sorted_and_unique(report_cases));

// The output of alpha_passes is missing from the expected text because a passing case's output is
// not shown by default. The counts add up to the announced total: 2 passed, 1 failed and 2 ignored
// make 5.
TEST(Report, PrettyWithOneWorker) {
  const auto result = run_in_process(report_cases, {"--test-threads", "1"});
  EXPECT_EQ(result.out,
            "\n"
            "running 5 tests\n"
            "test alpha_passes ... ok\n"
            "test beta_fails ... FAILED\n"
            "test delta_ignored_reason ... ignored, slow\n"
            "test epsilon_passes ... ok\n"
            "test gamma_ignored ... ignored\n"
            "\n"
            "failures:\n"
            "\n"
            "---- beta_fails stdout ----\n"
            "before the failure\n"
            "note: beta said no\n"
            "\n"
            "\n"
            "failures:\n"
            "    beta_fails\n"
            "\n"
            "test result: FAILED. 2 passed; 1 failed; 2 ignored; 0 measured; 0 filtered out; "
            "finished in 0.00s\n"
            "\n");
  // beta_fails wrote to std::cerr, so an empty error stream shows that the case's output was
  // captured and not passed through.
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 101);
}

// Ignored cases count as ok with a SKIP directive, so beta_fails alone makes the status 101. With
// --show-output, captured text follows its result as comment lines, for a passing case too.
TEST(Report, TapWithOneWorker) {
  const auto result = run_in_process(
      report_cases,
      {"-Z", "unstable-options", "--format", "tap", "--test-threads", "1", "--show-output"},
      {{"KIV_TEST_UNSTABLE", "1"}});
  EXPECT_EQ(result.out,
            "TAP version 13\n"
            "1..5\n"
            "ok 1 - alpha_passes\n"
            "# hello from alpha\n"
            "not ok 2 - beta_fails\n"
            "# before the failure\n"
            "# note: beta said no\n"
            "ok 3 - delta_ignored_reason # SKIP slow\n"
            "ok 4 - epsilon_passes\n"
            "ok 5 - gamma_ignored # SKIP\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 101);
}

// A '#' in a name would start a directive, a line break a new line.
constexpr std::array tap_names{
    kiv::harness::test("a#b", [] { return kiv::harness::Outcome::failure("x\ny"); }),
    kiv::harness::test("back\\slash", [] {}).mark_ignored("needs # and\nmore"),
    kiv::harness::test("two\nlines", [] {}),
};
static_assert(kiv::harness::is_sorted_and_unique(tap_names));

// In a name, '#' becomes \#, a backslash is doubled and a line break becomes \n. In a reason the
// '#' may stay, as the directive has already begun, but the line break is still escaped. A note
// may take several lines, each with its own '#'.
TEST(Report, TapEscapesNamesAndReasons) {
  const auto result = run_in_process(
      tap_names, {"-Z", "unstable-options", "--format", "tap", "--test-threads", "1"},
      {{"KIV_TEST_UNSTABLE", "1"}});
  EXPECT_EQ(result.out,
            "TAP version 13\n"
            "1..3\n"
            "not ok 1 - a\\#b\n"
            "# note: x\n"
            "# y\n"
            "ok 2 - back\\\\slash # SKIP needs # and\\nmore\n"
            "ok 3 - two\\nlines\n");
  EXPECT_EQ(result.status, 101);
}

// Skipping beta removes it before the announcement, so 4 tests run and 1 is filtered out. The
// successes section prints output for alpha_passes alone, as epsilon_passes wrote nothing, but the
// list of names has both. Ignored cases are in neither.
TEST(Report, ShowOutputAddsTheSuccessesSection) {
  const auto result =
      run_in_process(report_cases, {"--test-threads=1", "--show-output", "--skip", "beta"});
  EXPECT_EQ(result.out,
            "\n"
            "running 4 tests\n"
            "test alpha_passes ... ok\n"
            "test delta_ignored_reason ... ignored, slow\n"
            "test epsilon_passes ... ok\n"
            "test gamma_ignored ... ignored\n"
            "\n"
            "successes:\n"
            "\n"
            "---- alpha_passes stdout ----\n"
            "hello from alpha\n"
            "\n"
            "\n"
            "successes:\n"
            "    alpha_passes\n"
            "    epsilon_passes\n"
            "\n"
            "test result: ok. 2 passed; 0 failed; 2 ignored; 0 measured; 1 filtered out; "
            "finished in 0.00s\n"
            "\n");
  EXPECT_EQ(result.status, 0);
}

// The escape codes are 32 for green, 33 for yellow, 31 for red and 0 to reset. The colour encloses
// the result word, and the reason of an ignored case with it, but not the test's name or the
// counts.
TEST(Report, ColorAlwaysColoursResultWordsAndSummary) {
  const auto result = run_in_process(
      report_cases, {"--test-threads=1", "--color", "always", "alpha", "delta", "gamma"});
  EXPECT_NE(result.out.find("test alpha_passes ... \x1b[32mok\x1b[0m\n"), std::string::npos);
  EXPECT_NE(result.out.find("test delta_ignored_reason ... \x1b[33mignored, slow\x1b[0m\n"),
            std::string::npos);
  EXPECT_NE(result.out.find("test result: \x1b[32mok\x1b[0m. 1 passed"), std::string::npos);
  // A second run, as the first selects no failing case. With -q a failure gets a line of its own,
  // with the name before the word.
  const auto failed = run_in_process(report_cases, {"--color=always", "-q", "beta"});
  EXPECT_NE(failed.out.find("beta_fails --- \x1b[31mFAILED\x1b[0m\n"), std::string::npos);
  // auto: no terminal here, so no colour.
  EXPECT_EQ(run_in_process(report_cases, {"alpha"}).out.find('\x1b'), std::string::npos);
}

// Plain functions, because the loop that builds many_cases stores their addresses in the registry.
kiv::harness::Outcome passing_body() {
  return kiv::harness::Outcome::success();
}
kiv::harness::Outcome failing_body() {
  return kiv::harness::Outcome::failure("number 90 fails");
}

// Names "case_000" to "case_099" in static storage, for a registry that is
// too long to write out.
constexpr std::size_t many = 100;
// Builds the names at compile time, digit by digit: for i = 97 the digits are 97 / 100 = 0, 97 /
// 10 % 10 = 9 and 97 % 10 = 7, which gives "case_097". The eight characters fill the array, so
// there is no terminating null.
constexpr auto many_names = [] {
  std::array<std::array<char, 8>, many> names{};
  for (std::size_t i = 0; i < many; ++i) {
    const char prefix[] = "case_";
    // Copies five characters and leaves out the null that ends the literal, since the digits go
    // there.
    for (std::size_t c = 0; c < 5; ++c) names[i][c] = prefix[c];
    names[i][5] = static_cast<char>('0' + i / 100);
    names[i][6] = static_cast<char>('0' + i / 10 % 10);
    names[i][7] = static_cast<char>('0' + i % 10);
  }
  return names;
}();
// The registry over those names. Its views point into many_names, which therefore has to be in
// static storage and outlive every run.
constexpr auto many_cases = [] {
  std::array<kiv::harness::TestCase, many> cases{};
  for (std::size_t i = 0; i < many; ++i) {
    // The length is passed explicitly, as the characters have no null to end them.
    cases[i].name = std::string_view(many_names[i].data(), many_names[i].size());
    // 90 lies inside the second row of dots, past the break after 87, so one run shows both ways
    // in which a row can end.
    cases[i].function = i == 90 ? &failing_body : &passing_body;
  }
  return cases;
}();
// Holds thanks to the leading zeros: with three digits in each name, the order by name is the
// order by index.
static_assert(kiv::harness::is_sorted_and_unique(many_cases));

// The first row is full at 87 results. Cases 87 to 89 add three dots, and the failure of case_090
// closes their row at 90/100 and takes its own line. Cases 91 to 99 give the last nine dots: 87 +
// 3 + 1 + 9 = 100. That last row gets no count, just the line break that comes before the failures
// section.
TEST(Report, TerseRowsBreakAfter87ResultsAndAtAFailure) {
  const auto result = run_in_process(many_cases, {"-q", "--test-threads", "1"});
  EXPECT_EQ(result.out, "\nrunning 100 tests\n" + std::string(87, '.') + " 87/100\n" +
                            std::string(3, '.') + " 90/100\n" + "case_090 --- FAILED\n" +
                            std::string(9, '.') +
                            "\n"
                            "failures:\n"
                            "\n"
                            "---- case_090 stdout ----\n"
                            "note: number 90 fails\n"
                            "\n"
                            "\n"
                            "failures:\n"
                            "    case_090\n"
                            "\n"
                            "test result: FAILED. 99 passed; 1 failed; 0 ignored; 0 measured; "
                            "0 filtered out; finished in 0.00s\n"
                            "\n");

  // An ignored case shows as i, so the four results read pass, ignored, pass, ignored in registry
  // order.
  const auto ignored =
      run_in_process(report_cases, {"--format", "terse", "--skip", "beta", "--test-threads=1"});
  EXPECT_EQ(ignored.out,
            "\nrunning 4 tests\n.i.i\ntest result: ok. 2 passed; 0 failed; 2 ignored; 0 measured; "
            "1 filtered out; finished in 0.00s\n\n");
}

// Names as in the kiv suite, for the selection rules.
constexpr std::array selection_cases{
    kiv::harness::test("live_start_default_period_is_480", [] {}),
    kiv::harness::test("parse_deliver_alias", [] {}),
    kiv::harness::test("parse_live_list", [] {}),
    kiv::harness::test("parse_ring", [] {}),
    kiv::harness::test("parse_ring_without_from", [] {}),
    kiv::harness::test("parse_stop_all", [] {}),
    kiv::harness::test("parse_stop_id", [] {}),
    kiv::harness::test("reject_unknown_subcommand", [] {}),
};

// A command line with the announcement and the counts it should lead to. Both texts are compared
// with the line breaks around them, so that "running 1 test" cannot pass for a longer line.
struct SelectionCase {
  std::vector<std::string_view> args;
  std::string announcement;
  std::string summary;
};

// A filter matches anywhere in a name: "live" selects three cases, as parse_deliver_alias contains
// it too. Several filters select what any of them matches, so "ring" with two and "stop_id" with
// one give 3. With --exact the whole name must be equal, and parse_stop then selects nothing,
// which is still an ok run. --bench reports the selected tests as ignored, unless --test is given
// as well.
TEST(Report, SelectionRulesDecideWhatRunsAndTheCounts) {
  const std::vector<SelectionCase> cases{
      {{}, "running 8 tests", "8 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out"},
      {{"live"}, "running 3 tests", "3 passed; 0 failed; 0 ignored; 0 measured; 5 filtered out"},
      {{"parse_stop"},
       "running 2 tests",
       "2 passed; 0 failed; 0 ignored; 0 measured; 6 filtered out"},
      {{"parse_stop", "--exact"},
       "running 0 tests",
       "0 passed; 0 failed; 0 ignored; 0 measured; 8 filtered out"},
      {{"--exact", "parse_ring"},
       "running 1 test",
       "1 passed; 0 failed; 0 ignored; 0 measured; 7 filtered out"},
      {{"--skip", "live"},
       "running 5 tests",
       "5 passed; 0 failed; 0 ignored; 0 measured; 3 filtered out"},
      {{"--skip", "parse", "--skip", "live"},
       "running 1 test",
       "1 passed; 0 failed; 0 ignored; 0 measured; 7 filtered out"},
      {{"--ignored"},
       "running 0 tests",
       "0 passed; 0 failed; 0 ignored; 0 measured; 8 filtered out"},
      {{"--include-ignored"},
       "running 8 tests",
       "8 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out"},
      {{"--bench"}, "running 8 tests", "0 passed; 0 failed; 8 ignored; 0 measured; 0 filtered out"},
      {{"--bench", "--test"},
       "running 8 tests",
       "8 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out"},
      {{"ring", "stop_id"},
       "running 3 tests",
       "3 passed; 0 failed; 0 ignored; 0 measured; 5 filtered out"},
  };
  for (const SelectionCase& c : cases) {
    const auto result = run_in_process(selection_cases, c.args);
    // Names the row in the messages of the checks below, which would otherwise not tell which
    // command line failed.
    SCOPED_TRACE(c.announcement + " / " + c.summary);
    EXPECT_TRUE(result.out.starts_with("\n" + c.announcement + "\n")) << result.out;
    EXPECT_NE(result.out.find("\ntest result: ok. " + c.summary + "; finished in 0.00s\n\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
  }
}

// Listing runs nothing, so the status is 0 although beta_fails is among the names. The filters
// apply as in a run, and --ignored keeps just the ignored cases. An empty listing has no blank
// line before its count, and -q drops the count.
TEST(Report, ListingNamesTheSelectedCasesInRegistryOrder) {
  const auto all = run_in_process(report_cases, {"--list"});
  EXPECT_EQ(all.out,
            "alpha_passes: test\nbeta_fails: test\ndelta_ignored_reason: test\n"
            "epsilon_passes: test\ngamma_ignored: test\n\n5 tests, 0 benchmarks\n");
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(run_in_process(report_cases, {"--list", "--exact", "beta_fails"}).out,
            "beta_fails: test\n\n1 test, 0 benchmarks\n");
  EXPECT_EQ(run_in_process(report_cases, {"--list", "nothing"}).out, "0 tests, 0 benchmarks\n");
  EXPECT_EQ(run_in_process(report_cases, {"--list", "-q", "ignored"}).out,
            "delta_ignored_reason: test\ngamma_ignored: test\n");
  EXPECT_EQ(run_in_process(report_cases, {"--list", "--ignored"}).out,
            "delta_ignored_reason: test\ngamma_ignored: test\n\n2 tests, 0 benchmarks\n");
}

// The filter selects the failing case, so status 0 also shows that --help ends the program before
// anything runs.
TEST(Report, HelpGoesToStandardOutput) {
  const auto result = run_in_process(report_cases, {"--help", "beta"});
  EXPECT_TRUE(result.out.starts_with("Usage: selftest [OPTIONS] [FILTERS...]\n\nOptions:\n"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// Three kinds of mistake: a number out of range, a word that is not among the choices, and an
// unknown option. The empty output shows that not even the announcement was written.
TEST(Report, ErrorsGoToStandardErrorBeforeAnyCaseRuns) {
  for (const auto& args : std::vector<std::vector<std::string_view>>{
           {"--test-threads", "0"}, {"--color", "sometimes"}, {"--bogus"}}) {
    const auto result = run_in_process(report_cases, args);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
    EXPECT_EQ(result.status, 101);
  }
}

// A bad value in the variable is an error that names the variable and quotes its value, not a
// silent fall back to a default. Zero is refused like a word, since there must be at least one
// thread.
TEST(Report, ThreadCountComesFromTheOptionThenTheEnvironment) {
  const auto bad = run_in_process(report_cases, {}, {{"KIV_TEST_THREADS", "lots"}});
  EXPECT_EQ(bad.err,
            "error: the environment variable KIV_TEST_THREADS is `lots`; it should be a "
            "positive integer\n");
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.status, 101);
  EXPECT_EQ(run_in_process(report_cases, {}, {{"KIV_TEST_THREADS", "0"}}).status, 101);
  // With the option given, the variable is not read.
  EXPECT_EQ(
      run_in_process(report_cases, {"--test-threads", "1", "alpha"}, {{"KIV_TEST_THREADS", "x"}})
          .status,
      0);
  // One thread from the environment: the start of a result line is printed
  // when the case starts, which only shows as the same text here.
  EXPECT_EQ(run_in_process(report_cases, {"alpha"}, {{"KIV_TEST_THREADS", "1"}}).status, 0);
}

// A log line gives the result, then the note or reason if there is one, then the name. Captured
// output stays out of it: "before the failure" is not in the expected text.
TEST(Report, LogfileGetsOneLinePerResultAfterAWarning) {
  const std::string path = ::testing::TempDir() + "harness_report_test.log";
  const auto result = run_in_process(report_cases, {"--logfile", path, "--test-threads", "1"});
  EXPECT_EQ(result.err, "warning: `--logfile` is deprecated\n");
  EXPECT_EQ(result.status, 101);
  std::ifstream file(path);
  const std::string logged{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(logged,
            "ok alpha_passes\n"
            "failed: beta said no beta_fails\n"
            "ignored: slow delta_ignored_reason\n"
            "ok epsilon_passes\n"
            "ignored gamma_ignored\n");
  std::remove(path.c_str());

  // The directory does not exist, so opening the file fails. The warning about the option still
  // comes first, and the status is the same as for a failed test.
  const auto unwritable = run_in_process(report_cases, {"--logfile", "/nonexistent/dir/log"});
  EXPECT_EQ(unwritable.err,
            "warning: `--logfile` is deprecated\n"
            "error: io error when opening the logfile `/nonexistent/dir/log`: No such file or "
            "directory (os error 2)\n");
  EXPECT_EQ(unwritable.status, 101);
}

// A note or reason with line breaks stays on its result's line, so that it
// cannot forge the line of another result.
TEST(Report, LogfileKeepsOneLinePerResult) {
  // The note holds a line break, a carriage return, an escape character and a backslash that is
  // followed by a plain n. The second case puts a line break in a reason, which is written to the
  // log as well.
  static constexpr std::array forging_cases{
      kiv::harness::test(
          "forger", [] { return kiv::harness::Outcome::failure("no\nok forged\r\x1b[2Jx\\n"); }),
      kiv::harness::test("skipped", [] {}).mark_ignored("two\nlines"),
  };
  const std::string path = ::testing::TempDir() + "harness_report_forging.log";
  EXPECT_EQ(run_in_process(forging_cases, {"--logfile", path, "--test-threads", "1"}).status, 101);
  std::ifstream file(path);
  const std::string logged{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(logged,
            "failed: no\\nok forged\\r\\u{1b}[2Jx\\\\n forger\n"
            "ignored: two\\nlines skipped\n");
  std::remove(path.c_str());
}

// Each line is in the file once its case has finished, not only when the
// run ends: a build system that kills a hanging run still has the lines
// before it.
std::string flushed_log_path;
// What the second case read from the log during the run. Both strings are globals because the case
// functions capture nothing and have no other way to exchange values with the test.
std::string log_seen_by_second;
constexpr std::array log_reading_cases{
    kiv::harness::test("first", [] {}),
    kiv::harness::test("second",
                       [] {
                         // Reads the log while the run is still going. At this point the first
                         // case has finished and this one has not.
                         std::ifstream file(flushed_log_path);
                         log_seen_by_second.assign(std::istreambuf_iterator<char>(file), {});
                       }),
};

TEST(Report, LogfileHoldsEachLineOnceItsCaseFinished) {
  // Must be set before the run starts, as the second case opens the file by this name.
  flushed_log_path = ::testing::TempDir() + "harness_report_flushed.log";
  EXPECT_EQ(
      run_in_process(log_reading_cases, {"--logfile", flushed_log_path, "--test-threads", "1"})
          .status,
      0);
  // Exactly one line: the first case's line is already in the file, and the second has none yet
  // because it was still running when it looked. One worker makes sure that the first had ended by
  // then.
  EXPECT_EQ(log_seen_by_second, "ok first\n");
  std::remove(flushed_log_path.c_str());
}

// A logfile that cannot be written stops the run, and every format says
// the run failed, and why, rather than "ok" or a --fail-fast that was not
// given.
TEST(Report, AnUnwritableLogfileFailsTheRunInEveryFormat) {
  // Opening this device succeeds and writing to it fails for lack of space, so the error comes
  // with the first log line and not at the opening. Systems without the device skip the test.
  if (std::FILE* full = std::fopen("/dev/full", "w")) {
    std::fclose(full);
  } else {
    GTEST_SKIP() << "no /dev/full";
  }
  const std::string error =
      "io error when writing the logfile `/dev/full`: No space left on device (os error 28)";
  const std::vector<std::string_view> logfile = {"--logfile", "/dev/full", "--test-threads", "1"};
  // Runs the report cases with the given arguments after those for the logfile. The arguments are
  // taken by value, as the logfile's are inserted into them. The variable for unstable options is
  // set for every format, so that the callers need not differ.
  const auto with = [&](std::vector<std::string_view> args) {
    args.insert(args.begin(), logfile.begin(), logfile.end());
    return run_in_process(report_cases, args, {{"KIV_TEST_UNSTABLE", "1"}});
  };

  const auto pretty = with({});
  EXPECT_EQ(pretty.err, "warning: `--logfile` is deprecated\nerror: " + error + "\n");
  EXPECT_EQ(pretty.status, 101);
  // alpha_passes ran, and writing its log line failed, so the other four never started. The result
  // is FAILED although no case failed, and "4 not run" accounts for the rest.
  EXPECT_NE(pretty.out.find("\ntest result: FAILED. 1 passed; 0 failed; 0 ignored; 0 measured; "
                            "0 filtered out; 4 not run; finished in 0.00s\n"),
            std::string::npos)
      << pretty.out;

  const auto terse = with({"-q"});
  EXPECT_NE(terse.out.find("test result: FAILED. 1 passed;"), std::string::npos) << terse.out;
  EXPECT_EQ(terse.status, 101);

  const auto json = with({"-Z", "unstable-options", "--format", "json"});
  // Takes the last line of the stream: the search finds the line break before the last object, and
  // adding one steps over it. If there is no such line break, npos + 1 wraps to 0 and the whole
  // output is compared.
  const std::string last = json.out.substr(json.out.rfind("\n{") + 1);
  EXPECT_EQ(last, R"({"type": "suite", "event": "failed", "passed": 1, "failed": 0, "ignored": 0, )"
                  R"("measured": 0, "filtered_out": 0, "not_run": 4, "exec_time": 0.000000, )"
                  R"("message": ")" +
                      error + "\"}\n");
  EXPECT_EQ(json.status, 101);

  // The single error is the run's own and not a case's, so failures stays 0. The four cases that
  // did not run count as skipped, with the write error as their reason, and the error is repeated
  // at the end of the suite.
  const auto junit = with({"-Z", "unstable-options", "--format", "junit"});
  EXPECT_NE(junit.out.find(R"(tests="5" failures="0" errors="1" skipped="4")"), std::string::npos)
      << junit.out;
  EXPECT_EQ(junit.out.find("fail-fast"), std::string::npos) << junit.out;
  EXPECT_NE(junit.out.find(R"(<skipped message="not run: the run stopped on an error: )" + error +
                           "\"/>"),
            std::string::npos)
      << junit.out;
  EXPECT_NE(junit.out.find("    <system-err>error: " + error + "</system-err>\n  </testsuite>"),
            std::string::npos)
      << junit.out;
  EXPECT_EQ(junit.status, 101);

  // Every case passed, so the stream must say otherwise: the unrun cases
  // fail and the stream bails out.
  const auto tap = with({"-Z", "unstable-options", "--format", "tap"});
  // Ignored cases that were never reached are "not ok" as well, and not SKIP, since the run
  // stopped before it could report them. All five planned numbers still appear, so the plan line
  // holds.
  EXPECT_EQ(tap.out,
            "TAP version 13\n1..5\nok 1 - alpha_passes\n"
            "not ok 2 - beta_fails\n# did not run\n"
            "not ok 3 - delta_ignored_reason\n# did not run\n"
            "not ok 4 - epsilon_passes\n# did not run\n"
            "not ok 5 - gamma_ignored\n# did not run\n"
            "# " +
                error + "\nBail out! " + error + "\n");
  EXPECT_EQ(tap.status, 101);
}

// Fails every write, as a closed pipe does.
class BrokenSink final : public kiv::harness::detail::Sink {
 public:
  // A sink reports failure by returning an errno value. EPIPE is where the "Broken pipe (os error
  // 32)" in the expected message comes from.
  int write(std::string_view /*bytes*/) override { return EPIPE; }
};

// Counts the case bodies that have run. It is set to zero before each run below, so a count from
// one combination does not carry over to the next.
int cases_run = 0;
constexpr std::array counted_cases{
    kiv::harness::test("one", [] { ++cases_run; }),
    kiv::harness::test("two", [] { ++cases_run; }),
};

// Goes through eight runs: four command lines, each with and without a terminal. The status is 101
// in all of them, for --list and --help too, which run no case.
TEST(Report, AnOutputErrorEndsTheRunWithItsMessage) {
  for (const bool terminal : {true, false}) {
    // What the harness was doing when the write failed.
    for (const auto& [args, doing] :
         std::vector<std::pair<std::vector<std::string_view>, std::string>>{
             {{"--test-threads", "1"}, "writing the report"},
             {{"--test-threads", "2"}, "writing the report"},
             {{"--list"}, "listing tests"},
             {{"--help"}, "writing the help"}}) {
      // The two streams have separate sinks: standard output is broken, but the error message can
      // still be written and read back.
      BrokenSink out;
      kiv::harness::detail::StringSink err;
      // The context is filled in by hand, as the test needs its own sink for standard output and
      // has to choose whether that counts as a terminal.
      kiv::harness::detail::RunContext context;
      // The program's name comes first, as in argv, and the options follow it.
      context.args = {"selftest"};
      context.args.insert(context.args.end(), args.begin(), args.end());
      context.environment = harness_test::environment_of({});
      context.out = &out;
      context.err = &err;
      context.out_is_terminal = terminal;
      cases_run = 0;
      EXPECT_EQ(kiv::harness::detail::run_with(context, counted_cases), 101);
      EXPECT_EQ(err.text, "error: io error when " + doing + ": Broken pipe (os error 32)\n");
      // On a terminal the announcement fails at once and nothing starts;
      // gathered output fails at its first send, and no case starts after.
      if (terminal) {
        // Checked for a terminal alone. Without one, output is gathered before it is sent, so
        // cases may already have run by the time the first write fails.
        EXPECT_EQ(cases_run, 0);
      }
    }
  }
}

}  // namespace
