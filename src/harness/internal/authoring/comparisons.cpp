/*
 * Builds the messages for failed value checks and hands them to report_failure with the severity
 * and place. The equality and comparison functions report unconditionally, so their caller must
 * already have found that the check failed. The tolerance and text functions test the relation
 * themselves and return without a word when it holds.
 */
#include "kiv/harness/comparisons.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kiv::harness {

// The implementation of the public names uses the library's internals.
using namespace detail;
namespace detail {

namespace {

// A function form says what it expected; a macro form names the check that
// failed, with its arguments as written.
std::string first_line(const std::optional<Written>& written, std::string_view relation,
                       std::string expected) {
  // With `a` and `b` as written and the relation "==", the line is "check failed: a == b", and
  // `expected` goes unused.
  if (!written) return expected;
  return check_failed(std::string(written->actual) + " " + std::string(relation) + " " +
                      std::string(written->other));
}

// The value carries its own printer: `append` gets `value.value` back, so the type need not be
// known here.
std::string shown_text(printing::Shown value) {
  std::string text;
  value.append(text, value.value);
  return text;
}

}  // namespace

std::string check_failed(std::string_view condition) {
  return "check failed: " + std::string(condition);
}

// The labels are padded to one width, so that the two values start in the same column and
// differences stand out.
void failed_equality(Severity severity, std::string_view operation, printing::Shown actual,
                     printing::Shown expected, const std::optional<Written>& written,
                     SourceLocation where) {
  report_failure(severity,
                 first_line(written, operation, "values differ") +
                     "\n  actual: " + shown_text(actual) + "\nexpected: " + shown_text(expected),
                 where);
}

void failed_comparison(Severity severity, std::string_view operation, printing::Shown actual,
                       printing::Shown other, const std::optional<Written>& written,
                       SourceLocation where) {
  // Without the written arguments, an operation "<" gives "expected actual < other".
  report_failure(
      severity,
      first_line(written, operation, "expected actual " + std::string(operation) + " other") +
          "\n  actual: " + shown_text(actual) + "\n   other: " + shown_text(other),
      where);
}

void near(Severity severity, double actual, double expected, Tolerance tolerance,
          const std::optional<Written>& written, SourceLocation where) {
  const bool relative = tolerance.kind == Tolerance::Kind::relative;
  const std::string tolerance_text = std::string(relative ? "relative" : "absolute") +
                                     " tolerance " + diagnostic(tolerance.amount);
  // Negated rather than `amount < 0`, so that a NaN tolerance is refused too.
  if (!(tolerance.amount >= 0)) {
    report_failure(severity, "the " + tolerance_text + " is not a number of 0 or more", where);
    return;
  }
  // Needed for equal infinities: their difference is NaN, which would fail below.
  if (actual == expected) return;
  const double difference = std::fabs(actual - expected);
  // Scaling by the larger magnitude makes the check symmetric: 100 and 110 at a relative 0.1 are
  // allowed to differ by about 11 either way round, so their difference of 10 passes.
  const double allowed = relative
                             ? tolerance.amount * std::max(std::fabs(actual), std::fabs(expected))
                             : tolerance.amount;
  // NaN compares false here, so it never passes.
  if (difference <= allowed) return;
  // In the macro form this reads "check failed: a is within the absolute tolerance 0.5 of b".
  report_failure(severity,
                 first_line(written, "is within the " + tolerance_text + " of",
                            "values are not within the " + tolerance_text) +
                     "\n    actual: " + diagnostic(actual) + "\n  expected: " +
                     diagnostic(expected) + "\ndifference: " + diagnostic(difference),
                 where);
}

void text_relation(Severity severity, TextRelation relation, std::string_view text,
                   std::string_view part, SourceLocation where) {
  // An empty `part` passes under each of the three relations.
  switch (relation) {
    case TextRelation::contains:
      if (text.find(part) != std::string_view::npos) return;
      report_failure(severity,
                     "expected the text to contain the part\n  text: " + diagnostic(text) +
                         "\n  part: " + diagnostic(part),
                     where);
      return;
    case TextRelation::starts_with:
      if (text.starts_with(part)) return;
      report_failure(severity,
                     "expected the text to start with the prefix\n  text: " + diagnostic(text) +
                         "\nprefix: " + diagnostic(part),
                     where);
      return;
    case TextRelation::ends_with:
      if (text.ends_with(part)) return;
      report_failure(severity,
                     "expected the text to end with the suffix\n  text: " + diagnostic(text) +
                         "\nsuffix: " + diagnostic(part),
                     where);
      return;
  }
}

}  // namespace detail
}  // namespace kiv::harness
