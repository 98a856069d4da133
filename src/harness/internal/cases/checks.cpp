/*
 * Turns each kind of failed check into a thrown Failure that carries a message and the place it
 * was given; apart from check on a true condition, no function here returns.
 */
#include "kiv/harness/checks.h"

namespace harness {

void fail(std::string_view message, SourceLocation where) {
  throw Failure(std::string{message}, where);
}

void check(bool condition, std::string_view condition_text, SourceLocation where) {
  if (!condition) throw Failure("check failed: " + std::string{condition_text}, where);
}

void unexpected_error(std::string_view error_diagnostic, SourceLocation where) {
  throw Failure("expected a success, found an error: " + std::string{error_diagnostic}, where);
}

void unexpected_absent(SourceLocation where) {
  throw Failure("expected a value, found None", where);
}

namespace detail {

// The two spaces before "actual" line both values up in one column, so a difference shows.
void fail_equality(const std::string& actual, const std::string& expected, SourceLocation where) {
  throw Failure("values differ\n  actual: " + actual + "\nexpected: " + expected, where);
}

}  // namespace detail
}  // namespace harness
