#include "kiv/harness/checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

template <class Body>
harness::Failure failure_of(Body body) {
  try {
    body();
  } catch (const harness::Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "the body did not fail";
  return harness::Failure("", {});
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
  harness::expect_eq(std::optional<std::string>{"a\tb"}, std::optional<std::string>{});
}

TEST(Checks, EqualityShowsActualThenExpectedAndWhereTheCheckIs) {
  const harness::Failure failure = failure_of(failing_equality);
  EXPECT_EQ(failure.message(), "values differ\n  actual: Some(\"a\\tb\")\nexpected: None");
  EXPECT_STREQ(failure.where().file, "tests/harness/checks_test.cpp");
  EXPECT_EQ(failure.where().line, failing_equality_line);
  // g++: the opening parenthesis; clang: the start of the call.
  EXPECT_EQ(failure.where().column, by_compiler(21, 3));
}

TEST(Checks, EqualityComparesIntegersByValueAcrossSignedness) {
  harness::expect_eq(std::uint64_t{480}, 480);
  harness::expect_eq(-1, -1L);
  const harness::Failure failure = failure_of([] { harness::expect_eq(std::uint64_t{0}, -1); });
  EXPECT_EQ(failure.message(), "values differ\n  actual: 0\nexpected: -1");
  const harness::Failure vectors = failure_of([] {
    harness::expect_eq(std::vector<int>{1, 2}, std::vector<int>{1, 2, 3});
  });
  EXPECT_EQ(vectors.message(), "values differ\n  actual: [1, 2]\nexpected: [1, 2, 3]");
}

TEST(Checks, TruthCheckNamesTheConditionAsWritten) {
  const std::uint32_t line = __LINE__ + 3;
  const harness::Failure failure = failure_of([] {
    const bool pulse_psyche = false;
    HARNESS_CHECK(pulse_psyche && 1 + 1 == 2);
  });
  EXPECT_EQ(failure.message(), "check failed: pulse_psyche && 1 + 1 == 2");
  EXPECT_EQ(failure.where().line, line);
  // g++: where the macro starts; clang: its closing parenthesis.
  EXPECT_EQ(failure.where().column, by_compiler(5, 45));
  HARNESS_CHECK(true);
}

TEST(Checks, OwnMessagesAndTheErrorAndAbsentValueFailures) {
  EXPECT_EQ(failure_of([] { harness::fail("expected Send, got Stop"); }).message(),
            "expected Send, got Stop");
  EXPECT_EQ(
      failure_of([] { harness::unexpected_error("ParseError { kind: BadValue }"); }).message(),
      "expected a success, found an error: ParseError { kind: BadValue }");
  EXPECT_EQ(failure_of([] { harness::unexpected_absent(); }).message(),
            "expected a value, found None");

  const std::uint32_t line = __LINE__ + 3;
  const harness::Failure absent = failure_of([] {
    const std::optional<int> command;
    harness::expect_some(command);
  });
  EXPECT_EQ(absent.message(), "expected a value, found None");
  EXPECT_EQ(absent.where().line, line);
  EXPECT_EQ(harness::expect_some(std::optional<int>{7}), 7);
}

TEST(Checks, AFailureIsNoStandardExceptionSoCasesCannotSwallowIt) {
  bool swallowed = false;
  const harness::Failure failure = failure_of([&] {
    try {
      harness::fail("stop");
    } catch (const std::exception&) {
      swallowed = true;
    }
  });
  EXPECT_FALSE(swallowed);
  EXPECT_EQ(failure.message(), "stop");
}

}  // namespace
