/*
 * Makes the check functions and KIV_ macros fail on purpose and compares the exact message, the
 * place reported and whether the body was stopped. Failures reach the tests in two ways:
 * failure_of catches the one that a stopping check throws, and run_as_case also gathers those that
 * continuing checks record. The larger tests are tables of lambdas without captures, stored as
 * function pointers. Death checks run their call in a child process, and the last tests cover how
 * many failures are kept. Expected line numbers come from __LINE__ plus an offset, so lines cannot
 * be inserted freely between the two.
 */
#include "kiv/harness/checks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "authoring/soft_failures.h"
#include "kiv/harness/child_process.h"
#include "kiv/harness/context.h"

namespace {

// Runs the body and hands back the Failure it throws. An exception of another type is not caught
// here and leaves through the calling test.
template <class Body>
kiv::harness::Failure failure_of(Body body) {
  try {
    body();
  } catch (const kiv::harness::Failure& failure) {
    return failure;
  }
  // Reached when the body returned normally. ADD_FAILURE marks the test as failed without leaving
  // the function, so an empty Failure still has to be returned for the caller's comparisons.
  ADD_FAILURE() << "the body did not fail";
  return kiv::harness::Failure("", {});
}

// The column reported for a check differs between the compilers.
constexpr std::uint32_t by_compiler(std::uint32_t gcc, std::uint32_t clang) {
#if defined(__clang__)
  (void)gcc;
  return clang;
#else
  (void)clang;
  return gcc;
#endif
}

// The check sits two lines below this one; adding a line between them makes the expected line
// wrong.
constexpr std::uint32_t failing_equality_line = __LINE__ + 2;
void failing_equality() {
  kiv::harness::require_eq(std::optional<std::string>{"a\tb"}, std::optional<std::string>{});
}

TEST(Checks, EqualityShowsActualThenExpectedAndWhereTheCheckIs) {
  const kiv::harness::Failure failure = failure_of(failing_equality);
  // An optional prints as Some(...) or None, and the tab inside the string is shown as the two
  // characters \t.
  EXPECT_EQ(failure.message(), "values differ\n  actual: Some(\"a\\tb\")\nexpected: None");
  EXPECT_STREQ(failure.where().file, "tests/harness/checks_test.cpp");
  EXPECT_EQ(failure.where().line, failing_equality_line);
  // g++: the opening parenthesis; clang: the start of the call.
  EXPECT_EQ(failure.where().column, by_compiler(27, 3));
}

TEST(Checks, EqualityComparesIntegersByValueAcrossSignedness) {
  // The operands differ in width and signedness here, and in width on the next line; equal values
  // must pass all the same.
  kiv::harness::require_eq(std::uint64_t{480}, 480);
  kiv::harness::require_eq(-1, -1L);
  // The expected side has to print as -1, not as 18446744073709551615, which is what -1 becomes
  // when converted to std::uint64_t.
  const kiv::harness::Failure failure =
      failure_of([] { kiv::harness::require_eq(std::uint64_t{0}, -1); });
  EXPECT_EQ(failure.message(), "values differ\n  actual: 0\nexpected: -1");
  // The first two elements agree and only the length differs, so the message has to show both
  // vectors whole.
  const kiv::harness::Failure vectors = failure_of([] {
    kiv::harness::require_eq(std::vector<int>{1, 2}, std::vector<int>{1, 2, 3});
  });
  EXPECT_EQ(vectors.message(), "values differ\n  actual: [1, 2]\nexpected: [1, 2, 3]");
}

TEST(Checks, TruthCheckNamesTheConditionAsWritten) {
  // Counts down to the KIV_REQUIRE line inside the lambda, since the place reported is that of the
  // macro and not of failure_of.
  const std::uint32_t line = __LINE__ + 3;
  const kiv::harness::Failure failure = failure_of([] {
    const bool pulse_psyche = false;
    KIV_REQUIRE(pulse_psyche && 1 + 1 == 2);
  });
  EXPECT_EQ(failure.message(), "check failed: pulse_psyche && 1 + 1 == 2");
  EXPECT_EQ(failure.where().line, line);
  // g++: where the macro starts; clang: its closing parenthesis.
  EXPECT_EQ(failure.where().column, by_compiler(5, 43));
  // A true condition throws nothing; a Failure thrown here would escape the test body.
  KIV_REQUIRE(true);
}

// A body run as a case's thread runs it: continuing failures are recorded
// and the body goes on; a stopping failure ends it.
struct Ran {
  std::vector<kiv::harness::Failure> failures;  // in the order they happened
  // When true, the last entry of failures is the one that ended the body.
  bool stopped = false;
};

// Gathers both kinds of failure into one list. The thrown one ends the body, so adding it after
// the recorded ones keeps the order in which they happened.
template <class Body>
Ran run_as_case(Body body) {
  Ran ran;
  // Has to exist before the body runs, because continuing checks record into it.
  kiv::harness::detail::SoftFailures recorded;
  std::optional<kiv::harness::Failure> stop;
  try {
    body();
  } catch (const kiv::harness::Failure& failure) {
    stop = failure;
  }
  // Takes only the first group of kept failures. A body that records more than
  // SoftFailures::kept_first of them would lose the later ones here.
  ran.failures = recorded.take().first;
  if (stop) ran.failures.push_back(*stop);
  ran.stopped = stop.has_value();
  return ran;
}

// One row per macro form. The function pointer accepts only lambdas without captures, so each row
// builds its own values inside the lambda.
struct MacroRow {
  const char* name;
  void (*check)();  // one failing macro form
  bool stops;
  std::string message;
};

// The macro forms must print the source text of their arguments first and the computed values
// below it. Equality labels its second value "expected", the ordering and inequality forms label
// it "other", and the near forms add the difference.
TEST(MacroChecks, ShowTheCheckAsWrittenThenTheValues) {
  // Mixed signedness matters in the row for -1 > 0u: under the built-in conversion -1 would become
  // 4294967295 and the check would pass, but compared by value it fails and prints -1.
  const std::vector<MacroRow> rows{
      {"comma inside parentheses", [] { KIV_REQUIRE_EQ(std::max(3, 4), 5); }, true,
       "check failed: std::max(3, 4) == 5\n  actual: 4\nexpected: 5"},
      {"quotes in a literal",
       [] {
         // The literal's escaped quotes appear twice in the expected text: once in the condition
         // copied from the source, and once in the value, whose quotes are escaped for printing.
         const std::string greeting = "say hi";
         KIV_CHECK_EQ(greeting, "say \"hi\"");
       },
       false,
       R"(check failed: greeting == "say \"hi\"")"
       "\n  actual: \"say hi\"\nexpected: "
       R"("say \"hi\"")"},
      {"require ne", [] { KIV_REQUIRE_NE(1 + 1, 2u); }, true,
       "check failed: 1 + 1 != 2u\n  actual: 2\n   other: 2"},
      {"check ne", [] { KIV_CHECK_NE(std::string("a"), "a"); }, false,
       "check failed: std::string(\"a\") != \"a\"\n  actual: \"a\"\n   other: \"a\""},
      {"require lt", [] { KIV_REQUIRE_LT(11, 10); }, true,
       "check failed: 11 < 10\n  actual: 11\n   other: 10"},
      {"check lt", [] { KIV_CHECK_LT(-1 * 3, -3); }, false,
       "check failed: -1 * 3 < -3\n  actual: -3\n   other: -3"},
      // The argument as written, not what its macro expands to.
      {"require le", [] { KIV_REQUIRE_LE(INT8_MAX, 100); }, true,
       "check failed: INT8_MAX <= 100\n  actual: 127\n   other: 100"},
      {"check le", [] { KIV_CHECK_LE(std::vector<int>(2, 7).size(), 1); }, false,
       "check failed: std::vector<int>(2, 7).size() <= 1\n  actual: 2\n   other: 1"},
      {"require gt", [] { KIV_REQUIRE_GT(-1, 0u); }, true,
       "check failed: -1 > 0u\n  actual: -1\n   other: 0"},
      {"check gt", [] { KIV_CHECK_GT(2.5, 2.5); }, false,
       "check failed: 2.5 > 2.5\n  actual: 2.5\n   other: 2.5"},
      // A top-level comma needs parentheses around its argument.
      {"require ge",
       [] {
         // Braces and angle brackets do not shield commas from the preprocessor. Without the outer
         // parentheses the macro would be given four arguments instead of two.
         KIV_REQUIRE_GE((std::pair<int, int>{1, 2}).first, 2);
       },
       true, "check failed: (std::pair<int, int>{1, 2}).first >= 2\n  actual: 1\n   other: 2"},
      {"check ge", [] { KIV_CHECK_GE(std::string("abc"), "abd"); }, false,
       "check failed: std::string(\"abc\") >= \"abd\"\n  actual: \"abc\"\n   other: \"abd\""},
      {"require near",
       [] {
         // The values are 0.5 apart, while a tenth of either one is at most 0.1, so the check
         // fails whichever value the tolerance is scaled by.
         const double mean = 1.0;
         KIV_REQUIRE_NEAR(mean, 0.5, kiv::harness::relative_tolerance(0.1));
       },
       true,
       "check failed: mean is within the relative tolerance 0.1 of 0.5\n    actual: 1\n  "
       "expected: 0.5\ndifference: 0.5"},
      {"check near", [] { KIV_CHECK_NEAR(0.25 + 0.25, 1, kiv::harness::absolute_tolerance(0.25)); },
       false,
       "check failed: 0.25 + 0.25 is within the absolute tolerance 0.25 of 1\n    actual: 0.5\n  "
       "expected: 1\ndifference: 0.5"},
  };
  for (const MacroRow& row : rows) {
    SCOPED_TRACE(row.name);
    const Ran ran = run_as_case(row.check);
    EXPECT_EQ(ran.stopped, row.stops);
    // Asserted rather than expected, because the next line reads element 0.
    ASSERT_EQ(ran.failures.size(), 1u);
    EXPECT_EQ(ran.failures[0].message(), row.message);
  }
}

// The increments make a second evaluation visible: an argument evaluated again, for instance to
// build the message, would shift the values printed and the final counts.
TEST(MacroChecks, PassWithoutAReportAndEvaluateEachArgumentOnce) {
  int left = 0;
  int right = 10;
  // Traced through, the checks see 1 and 1, 2 and 11, 3 and 12, then 4 and 13. The first and third
  // pass; the second and fourth fail and are recorded without ending the body.
  const Ran ran = run_as_case([&] {
    KIV_CHECK_EQ(++left, 1);
    KIV_CHECK_EQ(++left, ++right);
    KIV_REQUIRE_LE(++left, ++right);
    KIV_CHECK_NEAR(++left, ++right, kiv::harness::absolute_tolerance(1));
  });
  EXPECT_FALSE(ran.stopped);
  ASSERT_EQ(ran.failures.size(), 2u);
  EXPECT_EQ(ran.failures[0].message(),
            "check failed: ++left == ++right\n  actual: 2\nexpected: 11");
  EXPECT_EQ(ran.failures[1].message(),
            "check failed: ++left is within the absolute tolerance 1 of ++right\n    actual: 4\n  "
            "expected: 13\ndifference: 9");
  // Four increments from 0 and three from 10, so passing and failing checks alike evaluated their
  // arguments once.
  EXPECT_EQ(left, 4);
  EXPECT_EQ(right, 13);
}

TEST(MacroChecks, RequireStopsTheBodyAndCheckGoesOn) {
  // Records how far the body got. The failed KIV_CHECK_GT lets 1 be added; KIV_REQUIRE_EQ then
  // compares size 1 with 0 and throws, so 2 is never added.
  std::vector<int> reached;
  const Ran ran = run_as_case([&] {
    KIV_CHECK_GT(1, 2);
    reached.push_back(1);
    KIV_REQUIRE_EQ(reached.size(), 0u);
    reached.push_back(2);
  });
  EXPECT_TRUE(ran.stopped);
  EXPECT_EQ(ran.failures.size(), 2u);
  EXPECT_EQ(reached, std::vector<int>{1});
}

TEST(MacroChecks, ReportWhereTheMacroIsUsed) {
  // Points at KIV_CHECK_LT. KIV_CHECK_NEAR is on the very next line, which is why the loop expects
  // line + i; the two have to stay adjacent and in this order.
  const std::uint32_t line = __LINE__ + 3;
  const Ran ran = run_as_case([] {
    const int count = 2;
    KIV_CHECK_LT(count, 1);
    KIV_CHECK_NEAR(count, 1, kiv::harness::absolute_tolerance(0));
  });
  ASSERT_EQ(ran.failures.size(), 2u);
  for (std::uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(ran.failures[i].where().file, "tests/harness/checks_test.cpp");
    EXPECT_EQ(ran.failures[i].where().line, line + i);
    // g++: where the macro starts; clang: its closing parenthesis.
    EXPECT_EQ(ran.failures[i].where().column, by_compiler(5, i == 0 ? 26 : 65));
  }
}

TEST(Checks, OwnMessagesAndTheErrorAndAbsentValueFailures) {
  EXPECT_EQ(failure_of([] { kiv::harness::fail("expected Send, got Stop"); }).message(),
            "expected Send, got Stop");
  EXPECT_EQ(
      failure_of([] { kiv::harness::unexpected_error("ParseError { kind: BadValue }"); }).message(),
      "expected a success, found an error: ParseError { kind: BadValue }");
  EXPECT_EQ(failure_of([] { kiv::harness::unexpected_absent(); }).message(),
            "expected a value, found None");
  // A message of the case's own cannot move the terminal; its lines, tabs,
  // quotes and backslashes stay as written, UTF-8 too.
  EXPECT_EQ(failure_of([] { kiv::harness::fail("\x1b[2Jred\rgone\n\t\"x\\y\" \xff é"); }).message(),
            "\\u{1b}[2Jred\\rgone\n\t\"x\\y\" \\xff é");
  // The bell is U+0007, and U+202E reverses the direction of the text after it. Both come out as
  // escapes with the code point in hexadecimal.
  const Ran added = run_as_case([] { kiv::harness::add_failure("bell\a\u202e"); });
  ASSERT_EQ(added.failures.size(), 1u);
  EXPECT_EQ(added.failures[0].message(), "bell\\u{7}\\u{202e}");
  // So is a context's note or label.
  const Ran in_context = run_as_case([] {
    // Both contexts are still in scope when the failure is added, so its context text carries the
    // note and the labelled value.
    const kiv::harness::Context note("note \x1b[31m");
    const kiv::harness::Context labelled("label\r", 1);
    kiv::harness::add_failure("x");
  });
  ASSERT_EQ(in_context.failures.size(), 1u);
  EXPECT_NE(in_context.failures[0].context().find(": note \\u{1b}[31m\n"), std::string::npos)
      << in_context.failures[0].context();
  EXPECT_NE(in_context.failures[0].context().find(": label\\r = 1"), std::string::npos)
      << in_context.failures[0].context();

  // Counts down to the require_some call, as the absent value is reported at the caller's line.
  const std::uint32_t line = __LINE__ + 3;
  const kiv::harness::Failure absent = failure_of([] {
    const std::optional<int> command;
    kiv::harness::require_some(command);
  });
  EXPECT_EQ(absent.message(), "expected a value, found None");
  EXPECT_EQ(absent.where().line, line);
  // With a value present, require_some returns it, so a case can use the result directly.
  EXPECT_EQ(kiv::harness::require_some(std::optional<int>{7}), 7);
}

TEST(Checks, AFailureIsNoStandardExceptionSoCasesCannotSwallowIt) {
  bool swallowed = false;
  // Were Failure derived from std::exception, the inner handler would take it, the body would
  // return normally and failure_of would report that nothing failed.
  const kiv::harness::Failure failure = failure_of([&] {
    try {
      kiv::harness::fail("stop");
    } catch (const std::exception&) {
      swallowed = true;
    }
  });
  EXPECT_FALSE(swallowed);
  EXPECT_EQ(failure.message(), "stop");
}

// Rows that pass leave message empty. An empty pattern is found in any text, so the same search
// serves passing and failing rows.
struct DeathRow {
  const char* name;
  void (*check)();  // one death check
  bool passes;
  const char* message;  // a pattern searched for in the failure's message
};

// Ending by a signal or with a nonzero status counts as death. Returning, throwing, failing a
// check or exiting with status 0 does not, and the message has to say which of these happened.
TEST(Checks, DeathPassesOnlyWhenTheCallEndsItsProcess) {
  const std::vector<DeathRow> rows{
      {"abort",
       [] {
         // The pattern is searched for within the child's standard error: it covers just the end
         // of the line, "id 'mode'", and need not match the rest.
         kiv::harness::require_death(
             [] {
               // Standard error is not fully buffered, so this line is written before abort, which
               // need not flush open streams.
               std::fputs("tree defect: id 'mode'\n", stderr);
               std::abort();
             },
             "id '[a-z]+'");
       },
       true, ""},
      {"exit 1",
       [] {
         kiv::harness::require_death(
             [] {
               std::cerr << "bad id" << std::endl;
               std::exit(1);
             },
             "bad id");
       },
       true, ""},
      {"_exit 3", [] { kiv::harness::require_death([] { _exit(3); }, ""); }, true, ""},
      {"quick_exit 4", [] { kiv::harness::require_death([] { std::quick_exit(4); }, ""); }, true,
       ""},
      // The status the child uses after an exception is no sign of one.
      {"exit 125", [] { kiv::harness::require_death([] { _exit(125); }, ""); }, true, ""},
      {"SIGSEGV", [] { kiv::harness::require_death([] { std::raise(SIGSEGV); }, ""); }, true, ""},
      // A process the call forks comes back from the call: it does not speak
      // for the child, which then aborts.
      {"forked process returns",
       [] {
         kiv::harness::require_death(
             [] {
               // The forked process returns from the lambda while the child waits for it, so that
               // return comes before the abort. Taking it for the child's own would wrongly report
               // a normal return.
               const pid_t forked = fork();
               if (forked == 0) return;
               waitpid(forked, nullptr, 0);
               std::abort();
             },
             "");
       },
       true, ""},
      {"throws",
       [] {
         // The pattern equals the exception's text on purpose: an exception is no death, even when
         // its message would match.
         kiv::harness::require_death([] { throw std::out_of_range("bad index"); }, "bad index");
       },
       false,
       R"(^expected the call to end its process, but it threw std::out_of_range: "bad index"\nstderr: ""$)"},
      {"throws no std::exception", [] { kiv::harness::require_death([] { throw 7; }, ""); }, false,
       R"(but it threw int \(not a std::exception: no message\)\n)"},
      {"stopping check fails",
       [] { kiv::harness::require_death([] { kiv::harness::fail("no perch"); }, ""); }, false,
       R"(but a check failed in the child at tests/harness/checks_test\.cpp:\d+:\d+:\nno perch\nstderr: ""$)"},
      {"continuing check fails",
       [] { kiv::harness::require_death([] { kiv::harness::add_failure("half a perch"); }, ""); },
       false,
       R"(but a check failed in the child at tests/harness/checks_test\.cpp:\d+:\d+:\nhalf a perch\n)"},
      {"returns", [] { kiv::harness::require_death([] { std::cerr << "fine\n"; }, "fine"); }, false,
       R"(^expected the call to end its process, but it returned normally\nstderr: "fine\\n"$)"},
      {"returns 3", [] { kiv::harness::require_death([] { return 3; }, ""); }, false,
       "but it returned normally\n"},
      {"exit 0", [] { kiv::harness::require_death([] { std::exit(0); }, ""); }, false,
       "but it exited with status 0\n"},
      {"stderr does not match",
       [] {
         // Exiting with status 1 is a death, so what fails here is the pattern alone. The message
         // shows both the text written and the pattern.
         kiv::harness::require_death(
             [] {
               std::fputs("bad id\n", stderr);
               std::exit(1);
             },
             "tree defect");
       },
       false,
       R"(^the call ended its process \(exited with status 1\), but its standard error does not match the pattern\n  stderr: "bad id\\n"\n pattern: "tree defect"$)"},
  };
  for (const DeathRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Stays empty when the check passes, which keeps a pass apart from a failure whose message is
    // empty.
    std::optional<std::string> message;
    try {
      row.check();
    } catch (const kiv::harness::Failure& failure) {
      message = failure.message();
    }
    EXPECT_EQ(!message.has_value(), row.passes) << message.value_or("");
    EXPECT_TRUE(std::regex_search(message.value_or(""), std::regex(row.message)))
        << message.value_or("");
  }
}

// A child that never ends (blocked on a lock it inherited, say) is killed
// once its deadline passes, and the death check says so instead of hanging.
TEST(Checks, AChildThatNeverEndsIsKilledAtItsDeadline) {
  // pause returns once a signal handler has run, so the loop is what keeps the child from ending
  // by itself.
  auto hang = [] {
    for (;;) pause();
  };
  // This form takes the deadline as an argument, so the test waits about 200 ms for the child to
  // be killed.
  const kiv::harness::ChildResult child = kiv::harness::detail::run_in_child(
      &kiv::harness::detail::child_status<decltype(hang)>, &hang, std::chrono::milliseconds{200});
  // Holds the deadline that was set, not the time that actually passed, so the comparison can be
  // exact.
  EXPECT_EQ(child.killed_at_deadline, std::chrono::milliseconds{200});
  EXPECT_EQ(child.signal, SIGKILL);
  std::optional<std::string> message;
  try {
    // Passes the finished child's result straight to the judging step. With Severity::stop the
    // verdict arrives as a thrown Failure.
    kiv::harness::detail::death(kiv::harness::detail::Severity::stop, child, "", {});
  } catch (const kiv::harness::Failure& failure) {
    message = failure.message();
  }
  EXPECT_EQ(message.value_or(""),
            "the call's process did not end within 200 ms and was killed\nstderr: \"\"");
}

// The call runs in its parent's process group, as the statement would in
// the case itself: a terminal's interrupt reaches it, and its reads of the
// terminal are no background job's.
TEST(Checks, AChildStaysInItsParentsProcessGroup) {
  // Read in the parent and captured by value, so the child compares its own group with the
  // parent's rather than with itself.
  const pid_t group = getpgrp();
  auto same_group = [group] { return getpgrp() == group ? 0 : 1; };
  const kiv::harness::ChildResult child = kiv::harness::run_in_child(same_group);
  // Looked at first, because the signal and exit status say nothing about a child that could not
  // be started.
  EXPECT_FALSE(child.start_error) << child.start_error.value_or("");
  EXPECT_EQ(child.signal, std::nullopt);
  EXPECT_EQ(child.exit_status, 0);
}

struct NullTextRow {
  const char* name;
  void (*check)();      // one continuing check
  const char* message;  // empty: the check passes
};

// Null C strings are null texts: equal to nullptr and to other null
// pointers, unequal to every text and before it, never read through, in
// either argument order and for every character type.
TEST(Checks, NullTextsCompareWithNullptrAndWithTexts) {
  // These are static so that the lambdas below can use them without capturing, which conversion to
  // a plain function pointer requires.
  static const char* const null_text = nullptr;
  static char* const mutable_null = nullptr;
  static const char* const text = "abc";
  // A writable array is needed because a string literal does not convert to char*; it gives the
  // rows a mutable text beside the const one.
  static char buffer[] = "abc";
  static char* const mutable_text = buffer;
  static const wchar_t* const wide_null = nullptr;
  // A named array has an address of its own, apart from the literal L"abc" in the rows, so
  // comparing pointers instead of characters would call the two unequal.
  static const wchar_t wide_buffer[] = L"abc";
  static const wchar_t* const wide_text = wide_buffer;
  static const char8_t* const utf8_null = nullptr;
  static const char8_t utf8_buffer[] = u8"é";
  static const char8_t* const utf8_text = utf8_buffer;
  // Two nulls are equal, so le and ge hold between them while lt and gt fail. An empty std::string
  // is a text and not a null, so it differs from nullptr.
  const std::vector<NullTextRow> rows{
      {"eq null, nullptr", [] { kiv::harness::check_eq(null_text, nullptr); }, ""},
      {"eq nullptr, null", [] { kiv::harness::check_eq(nullptr, mutable_null); }, ""},
      {"eq null, other null", [] { KIV_CHECK_EQ(null_text, mutable_null); }, ""},
      {"eq text, nullptr", [] { kiv::harness::check_eq(text, nullptr); },
       "values differ\n  actual: \"abc\"\nexpected: nullptr"},
      {"eq nullptr, text", [] { kiv::harness::check_eq(nullptr, mutable_text); },
       "values differ\n  actual: nullptr\nexpected: \"abc\""},
      {"eq null, literal", [] { KIV_CHECK_EQ(null_text, "abc"); },
       "check failed: null_text == \"abc\"\n  actual: nullptr\nexpected: \"abc\""},
      {"ne text, nullptr", [] { KIV_CHECK_NE(text, nullptr); }, ""},
      {"ne nullptr, text", [] { KIV_CHECK_NE(nullptr, mutable_text); }, ""},
      {"ne null, nullptr", [] { KIV_CHECK_NE(null_text, nullptr); },
       "check failed: null_text != nullptr\n  actual: nullptr\n   other: nullptr"},
      {"ne nullptr, null", [] { kiv::harness::check_ne(nullptr, mutable_null); },
       "expected actual != other\n  actual: nullptr\n   other: nullptr"},
      {"lt null, text", [] { kiv::harness::check_lt(null_text, text); }, ""},
      {"lt nullptr, text", [] { KIV_CHECK_LT(nullptr, mutable_text); }, ""},
      {"lt text, nullptr", [] { KIV_CHECK_LT(text, nullptr); },
       "check failed: text < nullptr\n  actual: \"abc\"\n   other: nullptr"},
      {"lt null, nullptr", [] { kiv::harness::check_lt(null_text, nullptr); },
       "expected actual < other\n  actual: nullptr\n   other: nullptr"},
      {"le nullptr, null", [] { kiv::harness::check_le(nullptr, null_text); }, ""},
      {"le null, text", [] { kiv::harness::check_le(mutable_null, text); }, ""},
      {"le text, null", [] { kiv::harness::check_le(mutable_text, null_text); },
       "expected actual <= other\n  actual: \"abc\"\n   other: nullptr"},
      {"gt text, nullptr", [] { KIV_CHECK_GT(mutable_text, nullptr); }, ""},
      {"gt nullptr, text", [] { kiv::harness::check_gt(nullptr, text); },
       "expected actual > other\n  actual: nullptr\n   other: \"abc\""},
      {"gt null, null", [] { kiv::harness::check_gt(null_text, mutable_null); },
       "expected actual > other\n  actual: nullptr\n   other: nullptr"},
      {"ge text, nullptr", [] { kiv::harness::check_ge(text, nullptr); }, ""},
      {"ge null, null", [] { KIV_CHECK_GE(nullptr, null_text); }, ""},
      {"ge null, text", [] { kiv::harness::check_ge(null_text, mutable_text); },
       "expected actual >= other\n  actual: nullptr\n   other: \"abc\""},
      {"std::string ne nullptr", [] { kiv::harness::check_ne(std::string("abc"), nullptr); }, ""},
      {"std::string eq nullptr", [] { kiv::harness::check_eq(std::string(), nullptr); },
       "values differ\n  actual: \"\"\nexpected: nullptr"},
      {"wide null eq nullptr", [] { kiv::harness::check_eq(wide_null, nullptr); }, ""},
      {"wide texts by their characters", [] { kiv::harness::check_eq(wide_text, L"abc"); }, ""},
      {"wide ne nullptr", [] { KIV_CHECK_NE(nullptr, wide_text); }, ""},
      {"wide text eq null", [] { kiv::harness::check_eq(wide_text, wide_null); },
       "values differ\n  actual: \"abc\"\nexpected: nullptr"},
      {"utf-8 null lt text", [] { kiv::harness::check_lt(utf8_null, utf8_text); }, ""},
      {"utf-8 text lt nullptr", [] { kiv::harness::check_lt(utf8_text, nullptr); },
       "expected actual < other\n  actual: \"é\"\n   other: nullptr"},
  };
  for (const NullTextRow& row : rows) {
    SCOPED_TRACE(row.name);
    const Ran ran = run_as_case(row.check);
    EXPECT_FALSE(ran.stopped);
    if (*row.message == '\0') {
      // The streamed part is evaluated only when the expectation fails, and then the list has a
      // front element to read.
      EXPECT_TRUE(ran.failures.empty()) << ran.failures.front().message();
    } else {
      ASSERT_EQ(ran.failures.size(), 1u);
      EXPECT_EQ(ran.failures[0].message(), row.message);
    }
  }
  // The stopping forms compare alike.
  kiv::harness::require_eq(null_text, nullptr);
  // Called outside run_as_case, so a wrong verdict would throw straight out of the test.
  KIV_REQUIRE_NE(nullptr, mutable_text);
  EXPECT_EQ(failure_of([] { kiv::harness::require_ne(mutable_null, nullptr); }).message(),
            "expected actual != other\n  actual: nullptr\n   other: nullptr");
}

// A case keeps its first and its last failures and counts those between,
// exactly; the last ones stay in the order they happened.
TEST(Checks, ACaseKeepsItsFirstAndLastFailuresAndCountsTheRest) {
  using kiv::harness::detail::SoftFailures;
  // Larger than the two bounds together: 100 first and 10 last are kept, which leaves 140 to be
  // counted.
  constexpr int failures = 250;
  // Declared outside the block so that the result outlives the collector it was taken from.
  kiv::harness::detail::KeptFailures kept;
  {
    // The block ends this collector's life before the second one further down is made.
    SoftFailures recorded;
    // The loop counter is the actual value, so each message tells which failure it came from.
    for (int failure = 0; failure < failures; ++failure) kiv::harness::check_eq(failure, -1);
    kept = recorded.take();
  }
  ASSERT_EQ(kept.first.size(), SoftFailures::kept_first);
  ASSERT_EQ(kept.last.size(), SoftFailures::kept_last);
  EXPECT_EQ(kept.omitted, failures - SoftFailures::kept_first - SoftFailures::kept_last);
  EXPECT_EQ(kept.first.front().message(), "values differ\n  actual: 0\nexpected: -1");
  EXPECT_EQ(kept.first.back().message(), "values differ\n  actual: 99\nexpected: -1");
  // The last ten are numbers 240 to 249, oldest first: i = 0 has to show 240 and i = 9 has to show
  // 249.
  for (std::size_t i = 0; i < kept.last.size(); ++i) {
    EXPECT_EQ(kept.last[i].message(),
              "values differ\n  actual: " + std::to_string(failures - 10 + static_cast<int>(i)) +
                  "\nexpected: -1");
  }
  // A large count is grouped with commas and uses the plural "checks".
  EXPECT_EQ(SoftFailures::case_omitted_note(2'098'066),
            "... and 2,098,066 more failed checks, counted but not kept (a case keeps its "
            "first 100 and its last 10)");
  // Thirty characters reach just past the comma after "check", which proves the singular form.
  EXPECT_EQ(SoftFailures::case_omitted_note(1).substr(0, 30), "... and 1 more failed check, c");

  // Up to the bound nothing is counted, and the collection starts again
  // empty once taken.
  SoftFailures recorded;
  // Exactly 110 failures, the most that can be kept without omitting one.
  for (std::size_t failure = 0; failure < SoftFailures::kept_first + SoftFailures::kept_last;
       ++failure) {
    kiv::harness::add_failure("one");
  }
  const kiv::harness::detail::KeptFailures full = recorded.take();
  // Only the sum is compared, so how the failures are divided between the two groups is left open
  // here.
  EXPECT_EQ(full.first.size() + full.last.size(),
            SoftFailures::kept_first + SoftFailures::kept_last);
  EXPECT_EQ(full.omitted, 0u);
  EXPECT_TRUE(recorded.take().empty());
}

// The run keeps the failures of threads that run no case up to the same
// bound, and one last report counts the others.
TEST(Checks, TheRunKeepsItsStrayFailuresUpToTheBound) {
  using kiv::harness::detail::SoftFailures;
  {
    const SoftFailures::RunScope run;
    // The new thread makes no collector of its own, so its failures go to the run. It is joined
    // before the RunScope ends.
    std::thread([] {
      for (int failure = 0; failure < 150; ++failure) kiv::harness::check_eq(failure, -1);
    }).join();
  }
  const std::vector<std::string> stray = SoftFailures::take_stray();
  // One hundred kept reports plus one closing line for the other 50 of the 150.
  ASSERT_EQ(stray.size(), SoftFailures::kept_first + 1);
  // Index 99 is the last kept report, and the failures were numbered from 0, so it shows 99.
  EXPECT_NE(stray[SoftFailures::kept_first - 1].find("actual: 99\n"), std::string::npos);
  EXPECT_EQ(stray.back(),
            "... and 50 more failed checks, counted but not kept (the run keeps the first 100 on "
            "threads that run no case)\n");
  // Taking the stray failures empties the store, so a second call finds nothing.
  EXPECT_TRUE(SoftFailures::take_stray().empty());
}

// The standard lets a derived class return any pointer from what(), and building a std::string
// from nullptr is undefined, so the harness has to test for it.
struct NoText : std::exception {
  const char* what() const noexcept override { return nullptr; }
};

// An exception without a what() text is named by its type; a check that
// wants a text in it fails instead of reading through nullptr.
TEST(Checks, AnExceptionWhoseWhatIsNullIsDescribedByItsType) {
  try {
    throw NoText{};
  } catch (...) {
    // Has to be called inside the handler, as there is no current exception once the handler is
    // left.
    EXPECT_EQ(kiv::harness::detail::describe_current_exception(),
              "(anonymous namespace)::NoText (its what() returned nullptr)");
  }
  // Without a wanted text the type alone decides, so the null what() does no harm.
  kiv::harness::require_throws<NoText>([] { throw NoText{}; });
  EXPECT_EQ(failure_of([] {
              kiv::harness::require_throws<NoText>([] { throw NoText{}; }, "why");
            }).message(),
            "the call threw (anonymous namespace)::NoText as expected, but its what() returned "
            "nullptr, which has no text\n   text: \"why\"");
  // The same description of the exception appears inside the message of a check that wanted no
  // exception.
  EXPECT_EQ(failure_of([] { kiv::harness::require_no_throw([] { throw NoText{}; }); }).message(),
            "expected the call not to throw, but it threw (anonymous namespace)::NoText (its "
            "what() returned nullptr)");
}

}  // namespace
