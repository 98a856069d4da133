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
#include <utility>
#include <vector>

#include "authoring/soft_failures.h"
#include "kiv/harness/child_process.h"

namespace {

template <class Body>
kiv::harness::Failure failure_of(Body body) {
  try {
    body();
  } catch (const kiv::harness::Failure& failure) {
    return failure;
  }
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

constexpr std::uint32_t failing_equality_line = __LINE__ + 2;
void failing_equality() {
  kiv::harness::require_eq(std::optional<std::string>{"a\tb"}, std::optional<std::string>{});
}

TEST(Checks, EqualityShowsActualThenExpectedAndWhereTheCheckIs) {
  const kiv::harness::Failure failure = failure_of(failing_equality);
  EXPECT_EQ(failure.message(), "values differ\n  actual: Some(\"a\\tb\")\nexpected: None");
  EXPECT_STREQ(failure.where().file, "tests/harness/checks_test.cpp");
  EXPECT_EQ(failure.where().line, failing_equality_line);
  // g++: the opening parenthesis; clang: the start of the call.
  EXPECT_EQ(failure.where().column, by_compiler(27, 3));
}

TEST(Checks, EqualityComparesIntegersByValueAcrossSignedness) {
  kiv::harness::require_eq(std::uint64_t{480}, 480);
  kiv::harness::require_eq(-1, -1L);
  const kiv::harness::Failure failure =
      failure_of([] { kiv::harness::require_eq(std::uint64_t{0}, -1); });
  EXPECT_EQ(failure.message(), "values differ\n  actual: 0\nexpected: -1");
  const kiv::harness::Failure vectors = failure_of([] {
    kiv::harness::require_eq(std::vector<int>{1, 2}, std::vector<int>{1, 2, 3});
  });
  EXPECT_EQ(vectors.message(), "values differ\n  actual: [1, 2]\nexpected: [1, 2, 3]");
}

TEST(Checks, TruthCheckNamesTheConditionAsWritten) {
  const std::uint32_t line = __LINE__ + 3;
  const kiv::harness::Failure failure = failure_of([] {
    const bool pulse_psyche = false;
    KIV_REQUIRE(pulse_psyche && 1 + 1 == 2);
  });
  EXPECT_EQ(failure.message(), "check failed: pulse_psyche && 1 + 1 == 2");
  EXPECT_EQ(failure.where().line, line);
  // g++: where the macro starts; clang: its closing parenthesis.
  EXPECT_EQ(failure.where().column, by_compiler(5, 43));
  KIV_REQUIRE(true);
}

// A body run as a case's thread runs it: continuing failures are recorded
// and the body goes on; a stopping failure ends it.
struct Ran {
  std::vector<kiv::harness::Failure> failures;  // in the order they happened
  bool stopped = false;
};

template <class Body>
Ran run_as_case(Body body) {
  Ran ran;
  kiv::harness::detail::SoftFailures recorded;
  std::optional<kiv::harness::Failure> stop;
  try {
    body();
  } catch (const kiv::harness::Failure& failure) {
    stop = failure;
  }
  ran.failures = recorded.take().first;
  if (stop) ran.failures.push_back(*stop);
  ran.stopped = stop.has_value();
  return ran;
}

struct MacroRow {
  const char* name;
  void (*check)();  // one failing macro form
  bool stops;
  std::string message;
};

TEST(MacroChecks, ShowTheCheckAsWrittenThenTheValues) {
  const std::vector<MacroRow> rows{
      {"comma inside parentheses", [] { KIV_REQUIRE_EQ(std::max(3, 4), 5); }, true,
       "check failed: std::max(3, 4) == 5\n  actual: 4\nexpected: 5"},
      {"quotes in a literal",
       [] {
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
         KIV_REQUIRE_GE((std::pair<int, int>{1, 2}).first, 2);
       },
       true, "check failed: (std::pair<int, int>{1, 2}).first >= 2\n  actual: 1\n   other: 2"},
      {"check ge", [] { KIV_CHECK_GE(std::string("abc"), "abd"); }, false,
       "check failed: std::string(\"abc\") >= \"abd\"\n  actual: \"abc\"\n   other: \"abd\""},
      {"require near",
       [] {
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
    ASSERT_EQ(ran.failures.size(), 1u);
    EXPECT_EQ(ran.failures[0].message(), row.message);
  }
}

TEST(MacroChecks, PassWithoutAReportAndEvaluateEachArgumentOnce) {
  int left = 0;
  int right = 10;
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
  EXPECT_EQ(left, 4);
  EXPECT_EQ(right, 13);
}

TEST(MacroChecks, RequireStopsTheBodyAndCheckGoesOn) {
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

  const std::uint32_t line = __LINE__ + 3;
  const kiv::harness::Failure absent = failure_of([] {
    const std::optional<int> command;
    kiv::harness::require_some(command);
  });
  EXPECT_EQ(absent.message(), "expected a value, found None");
  EXPECT_EQ(absent.where().line, line);
  EXPECT_EQ(kiv::harness::require_some(std::optional<int>{7}), 7);
}

TEST(Checks, AFailureIsNoStandardExceptionSoCasesCannotSwallowIt) {
  bool swallowed = false;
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

struct DeathRow {
  const char* name;
  void (*check)();  // one death check
  bool passes;
  const char* message;  // a pattern searched for in the failure's message
};

TEST(Checks, DeathPassesOnlyWhenTheCallEndsItsProcess) {
  const std::vector<DeathRow> rows{
      {"abort",
       [] {
         kiv::harness::require_death(
             [] {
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
  auto hang = [] {
    for (;;) pause();
  };
  const kiv::harness::ChildResult child = kiv::harness::detail::run_in_child(
      &kiv::harness::detail::child_status<decltype(hang)>, &hang, std::chrono::milliseconds{200});
  EXPECT_EQ(child.killed_at_deadline, std::chrono::milliseconds{200});
  EXPECT_EQ(child.signal, SIGKILL);
  std::optional<std::string> message;
  try {
    kiv::harness::detail::death(kiv::harness::detail::Severity::stop, child, "", {});
  } catch (const kiv::harness::Failure& failure) {
    message = failure.message();
  }
  EXPECT_EQ(message.value_or(""),
            "the call's process did not end within 200 ms and was killed\nstderr: \"\"");
}

}  // namespace
