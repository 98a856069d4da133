// Checks for case bodies. Every check comes in two forms:
//
//   check_eq(actual, expected)     records the failure and goes on
//   require_eq(actual, expected)   stops the case at a failure
//
// A continuing check (check_*, KIV_CHECK*, add_failure) records its failure
// and returns; the case fails when it ends, with its failures in the
// order they happened (the first 100 and the last 10; a line counts the
// others, so that a check failing in a long loop costs bounded memory). A
// stopping check (require_*, KIV_REQUIRE*, fail) throws
// kiv::harness::Failure, which the harness catches on the case's
// own thread: the case ends there. Each failure is reported as "case 'NAME' failed
// at FILE:LINE:COL:", its message and the context alive then (context.h).
//
// On a thread that a case started itself, a failed check is recorded for
// the case running then (or for the run, when several run at once); a
// stopping check there ends that thread (pthread_exit: its destructors
// run) instead of throwing where nothing would catch it.
//
//   kiv::harness::require_eq(actual, expected);   // values differ: both shown
//   KIV_REQUIRE_EQ(parse(text), 7);       // parse(text) == 7 as written, both values
//   KIV_REQUIRE(flags.all);               // the condition as written
//   kiv::harness::fail("expected Send, got " + kiv::harness::diagnostic(command));
//   kiv::harness::unexpected_error(diagnostic_of_the_error);
//   const auto& command = kiv::harness::require_some(cli.command);
//
// Comparisons, texts and floating-point values, and the comparisons' macro
// forms (KIV_CHECK_EQ, ...): comparisons.h; exceptions: exception_checks.h;
// a call that ends its process: death_checks.h.
//
// The column is the one the compiler reports for the call: g++ gives the
// opening parenthesis of the check (for a macro, where it starts), clang
// the start of the call (for a macro, its closing parenthesis, and so the
// line that parenthesis is on).
#pragma once

#include <optional>
#include <string_view>

#include "kiv/harness/comparisons.h"
#include "kiv/harness/death_checks.h"
#include "kiv/harness/diagnostic.h"
#include "kiv/harness/exception_checks.h"
#include "kiv/harness/failure.h"
#include "kiv/harness/source_location.h"

namespace kiv::harness {

// The truth checks; use KIV_REQUIRE and KIV_CHECK, which pass the
// condition as written.
void require(bool condition, std::string_view condition_text,
             SourceLocation where = SourceLocation::current());
void check(bool condition, std::string_view condition_text,
           SourceLocation where = SourceLocation::current());

// An error result where a success was required; `error_diagnostic` is the
// error in its diagnostic form. No continuing form: the case cannot go on
// without the value.
[[noreturn]] void unexpected_error(std::string_view error_diagnostic,
                                   SourceLocation where = SourceLocation::current());

// An absent value where a value was required.
[[noreturn]] void unexpected_absent(SourceLocation where = SourceLocation::current());

// The value, or a stop: no continuing form, as there is nothing to return.
template <class T>
const T& require_some(const std::optional<T>& value,
                      SourceLocation where = SourceLocation::current()) {
  if (!value) unexpected_absent(where);
  return *value;
}

}  // namespace kiv::harness

// Macros only to show the condition as written; each evaluates `condition`
// once. KIV_REQUIRE never returns from the enclosing function on failure.
#define KIV_REQUIRE(condition) ::kiv::harness::require(static_cast<bool>(condition), #condition)
#define KIV_CHECK(condition) ::kiv::harness::check(static_cast<bool>(condition), #condition)
