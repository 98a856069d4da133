#include "kiv/harness/checks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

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
  EXPECT_EQ(failure.where().column, by_compiler(5, 45));
  KIV_REQUIRE(true);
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
