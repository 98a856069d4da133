#include "run/case_execution.h"

#include <exception>
#include <optional>

#include "kiv/harness/checks.h"

namespace harness {
namespace {

std::string location_text(std::string_view file, std::uint32_t line, std::uint32_t column) {
  return std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(column);
}

std::string stop_report(const TestCase& test, const std::string& where,
                        const std::string& message) {
  return "case '" + std::string(test.name) + "' failed at " + where + ":\n" + message + "\n";
}

Execution stopped(const TestCase& test, const std::string& where, std::string message) {
  Execution execution;
  execution.failed = true;
  execution.report = stop_report(test, where, message);
  execution.message = std::move(message);
  return execution;
}

Execution call_case(const TestCase& test) {
  const auto declared_at = [&] {
    return location_text(test.source_path, test.start_line, test.start_col);
  };
  try {
    const Outcome outcome = test.function();
    if (outcome.succeeded()) return {};
    return noted_failure(outcome.message());
  } catch (const Failure& failure) {
    const SourceLocation& where = failure.where();
    return stopped(test, location_text(where.file, where.line, where.column), failure.message());
  } catch (const std::exception& exception) {
    return stopped(test, declared_at(),
                   std::string("the case threw an exception: ") + exception.what());
  } catch (...) {
    return stopped(test, declared_at(), "the case threw an exception of an unknown type");
  }
}

}  // namespace

Execution noted_failure(std::string message) {
  Execution execution;
  execution.failed = true;
  execution.message_is_note = true;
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
  return judge_expected_failure(test, call_case(test));
}

Execution judge_expected_failure(const TestCase& test, Execution execution) {
  const ExpectedFailure& expected = test.expected_failure;
  if (expected.mode == ExpectedFailure::Mode::none) return execution;

  if (!execution.failed) {
    return noted_failure("the case passed, but it was expected to fail");
  }
  if (expected.mode == ExpectedFailure::Mode::containing &&
      execution.message.find(expected.text) == std::string::npos) {
    Execution mismatch = noted_failure(
        "the case failed as expected, but its message does not contain the expected text\n"
        "      message: `" +
        execution.message + "`\nexpected text: `" + std::string(expected.text) + "`");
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
