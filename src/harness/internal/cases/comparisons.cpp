/*
 * Decides comparisons and words their failures. A comparison that holds returns silently; one that
 * fails hands its severity, a multi-line message and the given source location to report_failure.
 * The two message builders only join operands already turned into text, while near and
 * text_relation render theirs through diagnostic. The labels are padded so that the values stand
 * in one column.
 */
#include "kiv/harness/comparisons.h"

#include <algorithm>
#include <cmath>

namespace kiv::harness {
namespace detail {

std::string equality_message(const std::string& actual, const std::string& expected) {
  return "values differ\n  actual: " + actual + "\nexpected: " + expected;
}

std::string comparison_message(std::string_view operation, const std::string& actual,
                               const std::string& other) {
  return "expected actual " + std::string(operation) + " other\n  actual: " + actual +
         "\n   other: " + other;
}

void near(Severity severity, double actual, double expected, Tolerance tolerance,
          SourceLocation where) {
  const bool relative = tolerance.kind == Tolerance::Kind::relative;
  const std::string tolerance_text = std::string(relative ? "relative" : "absolute") +
                                     " tolerance " + diagnostic(tolerance.amount);
  // Written as a negation so that a NaN amount is rejected too: NaN >= 0 is false, but so is NaN <
  // 0.
  if (!(tolerance.amount >= 0)) {
    report_failure(severity, "the " + tolerance_text + " is not a number of 0 or more", where);
    return;
  }
  // Equal infinities have to pass here, because inf - inf is NaN and would fail the test below.
  if (actual == expected) return;
  const double difference = std::fabs(actual - expected);
  // A relative tolerance scales with the larger magnitude, so swapping the operands changes
  // nothing: 0.1 with 95 and 100 allows 10, and the difference of 5 passes.
  const double allowed = relative
                             ? tolerance.amount * std::max(std::fabs(actual), std::fabs(expected))
                             : tolerance.amount;
  // NaN compares false here, so it never passes.
  if (difference <= allowed) return;
  report_failure(
      severity,
      "values are not within the " + tolerance_text + "\n    actual: " + diagnostic(actual) +
          "\n  expected: " + diagnostic(expected) + "\ndifference: " + diagnostic(difference),
      where);
}

void text_relation(Severity severity, TextRelation relation, std::string_view text,
                   std::string_view part, SourceLocation where) {
  // An empty part satisfies all three relations.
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
