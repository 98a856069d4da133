#include "kiv/harness/checks.h"

#include <pthread.h>

#include <algorithm>
#include <string>

#include "authoring/soft_failures.h"
#include "kiv/text/quote.h"
#include "kiv/text/utf8.h"

namespace kiv::harness {

// The implementation of the public names uses the library's internals.
using namespace detail;
namespace {

// Stops the case: the failure is thrown to the case's own thread. A thread
// that runs no case has nothing that would catch it: the failure is
// recorded for the case (or the run) and that thread ends, its
// destructors run, as if it had returned there.
[[noreturn]] void stop(Failure failure) {
  if (SoftFailures::record_elsewhere(failure)) pthread_exit(nullptr);
  throw failure;
}

// A message of the case's own, escaped by the text core's rule so that it
// cannot move the terminal, but with its line breaks, tabs, backslashes and
// quotes kept: it is the message's own layout, and may already hold values
// in their diagnostic form.
std::string own_message(std::string_view message) {
  const bool plain = std::all_of(message.begin(), message.end(), [](char c) {
    return (c >= 0x20 && c <= 0x7e) || c == '\n' || c == '\t';
  });
  if (plain) return std::string{message};
  std::string shown;
  for (std::size_t at = 0; at < message.size();) {
    const text::Utf8Step step = text::decode_utf8(message, at);
    const std::string_view unit = message.substr(at, step.length);
    const bool kept = step.valid && (step.code_point == '\n' || step.code_point == '\t' ||
                                     !text::is_non_printing(step.code_point));
    if (kept) {
      shown += unit;
    } else {
      text::append_escaped(shown, unit);
    }
    at += step.length;
  }
  return shown;
}

}  // namespace

void fail(std::string_view message, SourceLocation where) {
  stop(Failure(own_message(message), where));
}

void add_failure(std::string_view message, SourceLocation where) {
  detail::report_failure(detail::Severity::go_on, own_message(message), where);
}

void require(bool condition, std::string_view condition_text, SourceLocation where) {
  if (!condition) fail(detail::check_failed(condition_text), where);
}

void check(bool condition, std::string_view condition_text, SourceLocation where) {
  if (!condition) add_failure(detail::check_failed(condition_text), where);
}

void unexpected_error(std::string_view error_diagnostic, SourceLocation where) {
  stop(Failure("expected a success, found an error: " + std::string{error_diagnostic}, where));
}

void unexpected_absent(SourceLocation where) {
  stop(Failure("expected a value, found None", where));
}

namespace detail {

void report_failure(Severity severity, std::string message, SourceLocation where) {
  Failure failure(std::move(message), where);
  if (severity == Severity::go_on && SoftFailures::record(failure)) return;
  stop(std::move(failure));
}

}  // namespace detail
}  // namespace kiv::harness
