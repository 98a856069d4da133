/*
 * Runs a test case in the calling process and turns however it ends into an Execution with a short
 * message and a fuller report. execute_case() is the whole path: call_case() invokes the case and
 * catches what it throws, run_case_body() puts the failures of continuing checks ahead of that,
 * and judge_expected_failure() may turn the verdict round at the end. That last step has to see
 * the joined message, since the expected text may be in any part of it.
 */
#include "run/case_execution.h"

#include <optional>
#include <vector>

#include "cases/soft_failures.h"
#include "kiv/harness/checks.h"
#include "kiv/harness/exception_checks.h"

namespace harness {
namespace {

std::string location_text(std::string_view file, std::uint32_t line, std::uint32_t column) {
  return std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(column);
}

// "case 'NAME' failed at FILE:LINE:COL:", the message and its context.
std::string failure_report(const TestCase& test, const std::string& where,
                           const std::string& message) {
  return "case '" + std::string(test.name) + "' failed at " + where + ":\n" + message + "\n";
}

std::string message_with_context(const Failure& failure) {
  if (failure.context().empty()) return failure.message();
  return failure.message() + "\n" + failure.context();
}

// Adds one failure to the case's report; the messages of several failures
// are kept one after another.
void add_failure(Execution& execution, const TestCase& test, const std::string& where,
                 const std::string& message) {
  // Report blocks end with their own newline, while messages are joined by one and have none at
  // the end: two failures `a` and `b` give the message "a\nb".
  execution.failed = true;
  execution.report += failure_report(test, where, message);
  if (!execution.message.empty()) execution.message += '\n';
  execution.message += message;
}

void add_failure(Execution& execution, const TestCase& test, const Failure& failure) {
  const SourceLocation& where = failure.where();
  add_failure(execution, test, location_text(where.file, where.line, where.column),
              message_with_context(failure));
}

// What ended the case, if anything: a returned failure, a stopped check, an
// exception.
Execution call_case(const TestCase& test) {
  // An arbitrary exception carries no location, so the place where the case is declared stands in
  // for it. As a lambda, the text is built only when such an exception arrives.
  const auto declared_at = [&] {
    return location_text(test.source_path, test.start_line, test.start_col);
  };
  Execution execution;
  try {
    const Outcome outcome = test.invoke();
    if (!outcome.succeeded()) execution = noted_failure(outcome.message());
  } catch (const Failure& failure) {
    // This handler must come before the catch-all, which would otherwise report the declaration
    // instead of the failed check's own location.
    add_failure(execution, test, failure);
  } catch (...) {
    add_failure(execution, test, declared_at(),
                "the case threw " + detail::describe_current_exception());
  }
  return execution;
}

// The continuing checks' failures come first, in order, then what ended
// the case.
Execution run_case_body(const TestCase& test) {
  // Has to be constructed before the case is invoked, since take() collects from it what was
  // recorded during the call.
  SoftFailures soft;
  Execution ended = call_case(test);
  std::vector<Failure> recorded = soft.take();
  if (recorded.empty()) return ended;
  Execution execution;
  for (const Failure& failure : recorded) add_failure(execution, test, failure);
  // Only the texts are carried over. The result is no longer marked as a note, even if the case
  // ended with one, because its message now begins with a check's failure.
  if (ended.failed) {
    execution.report += ended.report;
    execution.message += '\n' + ended.message;
  }
  return execution;
}

}  // namespace

Execution noted_failure(std::string message) {
  Execution execution;
  execution.failed = true;
  execution.message_is_note = true;
  // Built before the next line moves the message away.
  execution.report = "note: " + message + "\n";
  execution.message = std::move(message);
  return execution;
}

CaseResult ignored_result(const TestCase& test) {
  CaseResult result;
  result.verdict = Verdict::ignored;
  if (test.ignore_message) result.message = std::string(*test.ignore_message);
  return result;
}

Execution execute_case(const TestCase& test) {
  return judge_expected_failure(test, run_case_body(test));
}

// Cases without an expectation pass through unchanged. Otherwise a passing case becomes a failure,
// and a failing one becomes a pass unless a required text is absent from its message.
Execution judge_expected_failure(const TestCase& test, Execution execution) {
  const ExpectedFailure& expected = test.expected_failure;
  if (expected.mode == ExpectedFailure::Mode::none) return execution;

  if (!execution.failed) {
    return noted_failure("the case passed, but it was expected to fail");
  }
  // An empty expected text is found in every message, so any failure then satisfies it.
  if (expected.mode == ExpectedFailure::Mode::containing &&
      execution.message.find(expected.text) == std::string::npos) {
    Execution mismatch = noted_failure(
        "the case failed as expected, but its message does not contain the expected text\n"
        "      message: `" +
        execution.message + "`\nexpected text: `" + std::string(expected.text) + "`");
    // The case's own report stays in front of the note, so that the real failure can still be
    // read.
    mismatch.report = execution.report + mismatch.report;
    return mismatch;
  }
  // Failed as expected: a pass, which keeps the report in its output.
  execution.failed = false;
  execution.message.clear();
  execution.message_is_note = false;
  return execution;
}

}  // namespace harness
