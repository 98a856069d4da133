#include "kiv/harness/checks.h"

#include <pthread.h>

#include <string>

#include "authoring/case_skip.h"
#include "authoring/own_text.h"
#include "authoring/soft_failures.h"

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

}  // namespace

void fail(std::string_view message, SourceLocation where) {
  stop(Failure(own_text(message), where));
}

void add_failure(std::string_view message, SourceLocation where) {
  detail::report_failure(detail::Severity::go_on, own_text(message), where);
}

void skip(std::string_view reason) {
  throw CaseSkip{own_text(reason)};
}

bool current_case_failed() {
  return SoftFailures::holds_failure_on_this_thread();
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
