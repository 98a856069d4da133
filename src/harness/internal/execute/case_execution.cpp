#include "execute/case_execution.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "authoring/case_skip.h"
#include "authoring/running_case.h"
#include "authoring/section_walk.h"
#include "authoring/soft_failures.h"
#include "execute/forked_copy.h"
#include "execute/suite_hooks.h"
#include "kiv/harness/checks.h"
#include "kiv/harness/context.h"
#include "kiv/harness/exception_checks.h"
#include "kiv/text/quote.h"
#include "os/stream_capture.h"

namespace kiv::harness::detail {
namespace {

std::string location_text(std::string_view file, std::uint32_t line, std::uint32_t column) {
  return std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(column);
}

// "case 'NAME' failed HOW:" (such as "at FILE:LINE:COL"), or with the
// sections of the pass "... HOW in section 'A' > 'B':", the message and its
// context.
std::string failure_report(const TestCase& test, const std::string& how, const std::string& message,
                           const std::string& sections = {}) {
  return "case '" + text::escaped(test.name, '\'') + "' failed " + how + sections + ":\n" +
         message + "\n";
}

// The sections of the pass running on this thread, as a report names them.
std::string pass_sections() {
  const SectionWalk* const walk = SectionWalk::current();
  return walk != nullptr ? walk->pass_path_text() : std::string{};
}

std::string message_with_context(const Failure& failure) {
  if (failure.context().empty()) return failure.message();
  return failure.message() + "\n" + failure.context();
}

// Adds one failure to the case's report; the messages of several failures
// are kept one after another. `location` is a failed check's, empty for an
// exception.
void add_failure(Execution& execution, const TestCase& test, const std::string& how,
                 const std::string& location, const std::string& message) {
  execution.failed = true;
  execution.report += failure_report(test, how, message, pass_sections());
  if (!execution.message.empty()) execution.message += '\n';
  execution.message += message;
  execution.failures.push_back({location, message});
}

void add_failure(Execution& execution, const TestCase& test, const Failure& failure) {
  const SourceLocation& where = failure.where();
  const std::string location = location_text(where.file, where.line, where.column);
  add_failure(execution, test, "at " + location, location, message_with_context(failure));
}

// A returned failure: its note names the sections of its pass.
Execution noted_failure_with_sections(std::string message) {
  Execution execution = noted_failure(std::move(message));
  const std::string sections = pass_sections();
  if (!sections.empty()) execution.report = "note:" + sections + ": " + execution.message + "\n";
  return execution;
}

// An exception that is no check's failure has no place of its own to be
// reported at: it is said to be thrown, with the contexts where it was.
void add_thrown(Execution& execution, const TestCase& test) {
  std::string message = "the case threw " + describe_current_exception();
  const std::string context = CaseContexts::thrown_report();
  if (!context.empty()) message += "\n" + context;
  add_failure(execution, test, "by a thrown exception", "", message);
}

// What ended the case, if anything: a returned failure, a stopped check, an
// exception.
Execution call_case(const TestCase& test) {
  Execution execution;
  try {
    const Outcome outcome = test.invoke();
    if (!outcome.succeeded()) execution = noted_failure_with_sections(outcome.message());
  } catch (const Failure& failure) {
    add_failure(execution, test, failure);
  } catch (CaseSkip& skip) {
    execution.skipped = true;
    execution.message = std::move(skip.reason);
  } catch (...) {
    add_thrown(execution, test);
  }
  return execution;
}

// The terminate handler from before the first case.
std::atomic<std::terminate_handler> terminate_before{nullptr};

// A stopping check throws; where the throw may not leave (a destructor,
// such as a fixture's, or another function that is noexcept) it calls
// std::terminate instead, and the process ends. Before the handler from
// before ends it, this one writes the check's failure report and why,
// where the case's output goes (in thread mode its capture through
// std::cerr); the run then reports how the process ended.
[[noreturn]] void explain_check_that_could_not_stop() {
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const Failure& failure) {
      const SourceLocation& where = failure.where();
      const std::string at = location_text(where.file, where.line, where.column);
      const TestCase* executing = RunningCase::current();
      std::string report =
          executing != nullptr
              ? failure_report(*executing, "at " + at, message_with_context(failure),
                               pass_sections())
              : "a check failed at " + at + ":\n" + message_with_context(failure) + "\n";
      report +=
          "note: the check could not stop the case: it failed in a destructor (such as a "
          "fixture's) or another function that may not throw, which ends the process; use its "
          "continuing form (check_...) there\n";
      write_case_error(report);
    } catch (...) {
    }
  }
  if (const std::terminate_handler before = terminate_before.load()) before();
  std::abort();
}

void explain_checks_that_cannot_stop() {
  static const bool installed = [] {
    terminate_before.store(std::set_terminate(&explain_check_that_could_not_stop));
    return true;
  }();
  static_cast<void>(installed);
}

// The continuing checks' failures come first, in order, then what ended
// the case. Contexts made during the case are its own.
Execution run_case_body(const TestCase& test) {
  const detail::CaseContexts contexts;
  SoftFailures soft;
  Execution ended = call_case(test);
  // A copy of the process that the case forked, back here, ends before it
  // takes a lock another thread may have held when it was copied.
  end_if_forked_copy(ended);
  const KeptFailures recorded = soft.take();
  if (recorded.empty()) return ended;
  Execution execution;
  for (const Failure& failure : recorded.first) add_failure(execution, test, failure);
  if (recorded.omitted != 0) {
    const std::string note = SoftFailures::case_omitted_note(recorded.omitted);
    execution.report += note + "\n";
    execution.message += '\n' + note;
    execution.failures.push_back({"", note});
  }
  for (const Failure& failure : recorded.last) add_failure(execution, test, failure);
  // A skip after a failed continuing check leaves the case failed.
  if (ended.failed) {
    execution.report += ended.report;
    execution.message += '\n' + ended.message;
    execution.failures.insert(execution.failures.end(), ended.failures.begin(),
                              ended.failures.end());
  }
  return execution;
}

// "in section 'A' > 'B': TEXT" for a pass that entered sections.
std::string with_sections(const std::string& sections, const std::string& text) {
  return sections.empty() ? text : sections.substr(1) + ": " + text;
}

// A case with sections: `first` is its first pass; runs the others and
// joins them. It failed if a pass failed; else it was skipped if a pass
// was; every failure and skip is kept, and the walk's notes close the
// report.
Execution run_passes(const TestCase& test, RunningCase& running, SectionWalk& walk,
                     Execution first) {
  Execution joined;
  bool every_failure_a_note = true;
  std::string skips;
  std::string skip_notes;
  const auto join = [&](Execution pass) {
    const std::string sections = walk.pass_path_text();
    if (pass.failed) {
      joined.failed = true;
      every_failure_a_note = every_failure_a_note && pass.message_is_note;
      if (!joined.message.empty()) joined.message += '\n';
      joined.message += with_sections(sections, pass.message);
      joined.section_failures.push_back({with_sections(sections, pass.message), pass.report});
      for (CaseFailure& failure : pass.failures) {
        failure.message = with_sections(sections, failure.message);
        joined.failures.push_back(std::move(failure));
      }
    } else if (pass.skipped) {
      if (!skips.empty()) skips += "; ";
      skips += with_sections(sections, pass.message);
      skip_notes += "note:" + (sections.empty() ? std::string{} : sections + ":") +
                    " skipped: " + pass.message + "\n";
    }
    joined.report += pass.report;
  };
  join(std::move(first));
  while (walk.another_pass()) {
    running.start_pass();
    walk.start_pass();
    join(run_case_body(test));
  }
  joined.message_is_note = joined.failed && every_failure_a_note;
  if (joined.failed) {
    joined.report += skip_notes;
  } else if (!skips.empty()) {
    joined.skipped = true;
    joined.message = std::move(skips);
  }
  joined.report += walk.notes();
  return joined;
}

}  // namespace

Execution noted_failure(std::string message) {
  Execution execution;
  execution.failed = true;
  execution.message_is_note = true;
  execution.report = "note: " + message + "\n";
  execution.failures.push_back({"", message});
  execution.message = std::move(message);
  return execution;
}

CaseResult result_of(const Execution& execution) {
  CaseResult result;
  result.verdict = execution.failed    ? Verdict::failed
                   : execution.skipped ? Verdict::ignored
                                       : Verdict::passed;
  result.message = execution.message;
  if (execution.failed) result.failures = execution.failures;
  result.message_is_note = execution.message_is_note;
  if (execution.failed) result.section_failures = execution.section_failures;
  return result;
}

CaseResult ignored_result(const TestCase& test) {
  CaseResult result;
  result.verdict = Verdict::ignored;
  if (test.ignore_message) result.message = std::string(*test.ignore_message);
  return result;
}

namespace {

// A case whose fixture's set-up did not succeed in this process does not
// run: it takes the set-up's failure (which no expected failure turns into
// a pass) or skip.
std::optional<Execution> set_up_suite_of(const TestCase& test) {
  if (test.suite == nullptr) return std::nullopt;
  std::optional<SuiteSetUpEnding> ending = enter_suite(*test.suite);
  if (!ending) return std::nullopt;
  Execution execution;
  if (ending->skipped) {
    execution.skipped = true;
    execution.message = std::move(ending->message);
  } else {
    const std::string declared = location_text(test.source_path, test.start_line, test.start_col);
    add_failure(execution, test, "at " + declared, declared, ending->message);
  }
  return execution;
}

}  // namespace

Execution execute_case(const TestCase& test, std::optional<std::vector<SectionStep>> follow) {
  explain_checks_that_cannot_stop();
  if (auto unset = set_up_suite_of(test)) return std::move(*unset);
  Execution execution;
  {
    // Also counts the case's calls in a child, by which a fresh process
    // of the program finds the one it runs.
    RunningCase running(test);
    SectionWalk walk = follow ? SectionWalk(std::move(*follow)) : SectionWalk();
    running.start_pass();
    walk.start_pass();
    execution = run_case_body(test);
    if (walk.another_pass() || !walk.pass_path_text().empty()) {
      execution = run_passes(test, running, walk, std::move(execution));
    }
  }
  return judge_expected_failure(test, std::move(execution));
}

Execution judge_expected_failure(const TestCase& test, Execution execution) {
  const ExpectedFailure& expected = test.expected_failure;
  // A skipped case neither passed nor failed: what it was expected to do
  // does not apply.
  if (expected.mode == ExpectedFailure::Mode::none || execution.skipped) return execution;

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
  execution.section_failures.clear();
  execution.message.clear();
  execution.failures.clear();
  execution.message_is_note = false;
  return execution;
}

}  // namespace kiv::harness::detail
