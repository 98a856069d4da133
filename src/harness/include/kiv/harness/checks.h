// Checks for case bodies. A failed check throws harness::Failure, which the
// harness catches on the case's own thread: the case stops there and is
// reported as failed with the message and the file, line and column of the
// check, and the other cases go on.
//
//   harness::expect_eq(actual, expected);   // values differ: both shown
//   HARNESS_CHECK(flags.all);               // the condition as written
//   harness::fail("expected Send, got " + harness::diagnostic(command));
//   harness::unexpected_error(diagnostic_of_the_error);
//   const auto& command = harness::expect_some(cli.command);
//
// The column is the one the compiler reports for the call: g++ gives the
// opening parenthesis of the check (for HARNESS_CHECK, where it starts),
// clang the start of the call (for HARNESS_CHECK, its closing parenthesis).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "kiv/harness/diagnostic.h"
#include "kiv/harness/source_location.h"

namespace harness {

// Deliberately not a std::exception: a case's own catch of std::exception
// must not swallow a failed check.
class Failure {
 public:
  Failure(std::string message, SourceLocation where)
      : message_(std::move(message)), where_(where) {}

  const std::string& message() const noexcept { return message_; }
  const SourceLocation& where() const noexcept { return where_; }

 private:
  std::string message_;
  SourceLocation where_;
};

// Stops the case with a message of its own.
[[noreturn]] void fail(std::string_view message, SourceLocation where = SourceLocation::current());

// The truth check; use HARNESS_CHECK, which passes the condition as written.
void check(bool condition, std::string_view condition_text,
           SourceLocation where = SourceLocation::current());

// An error result where a success was required; `error_diagnostic` is the
// error in its diagnostic form.
[[noreturn]] void unexpected_error(std::string_view error_diagnostic,
                                   SourceLocation where = SourceLocation::current());

// An absent value where a value was required.
[[noreturn]] void unexpected_absent(SourceLocation where = SourceLocation::current());

template <class T>
const T& expect_some(const std::optional<T>& value,
                     SourceLocation where = SourceLocation::current()) {
  if (!value) unexpected_absent(where);
  return *value;
}

namespace detail {

[[noreturn]] void fail_equality(const std::string& actual, const std::string& expected,
                                SourceLocation where);

template <class Actual, class Expected>
bool equal(const Actual& actual, const Expected& expected) {
  // Compares integers by value whatever their signedness, without the
  // sign-compare warning a plain == gives for (u64, 480).
  if constexpr (DiagnosticInteger<Actual> && DiagnosticInteger<Expected>) {
    return std::cmp_equal(actual, expected);
  } else {
    return actual == expected;
  }
}

}  // namespace detail

// Actual value first, expected value second.
template <class Actual, class Expected>
void expect_eq(const Actual& actual, const Expected& expected,
               SourceLocation where = SourceLocation::current()) {
  if (!detail::equal(actual, expected)) {
    detail::fail_equality(diagnostic(actual), diagnostic(expected), where);
  }
}

}  // namespace harness

// A macro only to show the condition as written; it evaluates `condition`
// once and never returns from the enclosing function.
#define HARNESS_CHECK(condition) ::harness::check(static_cast<bool>(condition), #condition)
