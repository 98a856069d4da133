// The reports of a run behind one event interface: the console's (pretty,
// terse, JSON, JUnit), the JUnit copy for a build system, the logfile.
// Events arrive one at a time, in this order: run_started once; per case
// case_started, then case_finished, with case_running_long in between for a
// case still running after the long-running time (more than one worker
// only); run_finished once. A repeated run (--repeat above 1) puts each
// pass's cases between pass_started and pass_finished; a pass that a stop
// ends has no pass_finished, and run_finished follows at once. Each event's text is flushed to the
// output when the event is done.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/harness_error.h"
#include "config/slices.h"
#include "config/time_thresholds.h"
#include "kiv/harness/test_case.h"
#include "report/case_result.h"
#include "report/output.h"

namespace kiv::harness::detail {

struct NamedResult {
  const TestCase* test = nullptr;
  CaseResult result;
  // The pass it came from in a repeated run (--repeat), from 1; 0 when the
  // run has one pass.
  std::size_t pass = 0;
};

// One pass of a repeated run, told when its cases are done: its counts
// alone, and whether it failed (a case failed, cases did not finish, or a
// suite tear-down failed).
struct PassSummary {
  std::size_t pass = 1;  // from 1
  std::size_t passes = 1;
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t not_run = 0;
  std::size_t suite_failures = 0;  // RunSummary::suite_failures of the pass
  std::chrono::nanoseconds elapsed{0};
  bool ok() const { return failed == 0 && not_run == 0 && suite_failures == 0; }
};

struct RunSummary {
  std::size_t passed = 0;
  std::size_t flaky = 0;  // of the passed: after a failed try
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t measured = 0;
  std::size_t filtered_out = 0;
  // Selected cases that did not finish: --fail-fast or an output error kept
  // them from starting, or a signal ended the run.
  std::size_t not_run = 0;
  // Why the run failed although every case may have passed: the output
  // error that stopped it (a logfile that cannot be written, a report file
  // that cannot be opened), as the error message reads; empty when there
  // was none.
  std::string run_error;
  // The signal that ended the run, as the error message reads; empty when
  // the run was not interrupted.
  std::string interruption;
  // Checks that failed on threads that run no case while none or several
  // cases ran, so that no case could take them: each report.
  std::vector<std::string> stray_failures;
  // Fixtures' suite tear-downs that failed, or whose process ended during
  // them: each as the error message reads.
  std::vector<std::string> suite_failures;
  // Report files that could not be written when the run ended
  // (XML_OUTPUT_FILE, the premature exit file): each as the error message
  // reads. Settled before the console's report ends, so that it tells them.
  std::vector<std::string> file_errors;
  // What the program's listeners threw, each as the error message reads.
  // Settled before the reports end, as file_errors.
  std::vector<std::string> listener_errors;
  std::chrono::nanoseconds elapsed{0};
  // A repeated run (--repeat): the passes asked for, those that started
  // (fewer after --until-fail, --fail-fast or a stop), and the numbers of
  // those that failed. The counts above are totals over the passes, and
  // `not_run` counts the unfinished cases of the last pass that started.
  std::size_t passes = 1;
  std::size_t passes_started = 1;
  std::vector<std::size_t> failed_passes;
  // In result order. `successes` is kept only with --show-output.
  std::vector<NamedResult> failures;
  std::vector<NamedResult> time_failures;
  std::vector<NamedResult> successes;
  std::vector<const TestCase*> not_run_cases;

  // Every selected case finished, none failed, and nothing else went wrong:
  // a run that was interrupted or left cases unrun never reads as ok.
  bool ok() const {
    return failed == 0 && not_run == 0 && run_error.empty() && interruption.empty() &&
           stray_failures.empty() && suite_failures.empty() && file_errors.empty() &&
           listener_errors.empty();
  }
  // Why the run failed apart from its failed cases, one reason a line;
  // empty when only cases failed, or nothing did.
  std::string run_failure() const;
  // "N selected cases did not run" when cases were left unrun with no
  // failure, error or signal to explain them (--fail-fast stops only after
  // a failure); empty otherwise.
  std::string unexplained_not_run() const;
};

class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void run_started(std::size_t case_count) = 0;
  virtual void case_started(const TestCase& test) = 0;
  virtual void case_finished(const TestCase& test, const CaseResult& result) = 0;
  virtual void case_running_long(const TestCase& test, std::chrono::seconds running_for) = 0;
  virtual void run_finished(const RunSummary& summary) = 0;
  // Only in a repeated run; a report that tells nothing of passes keeps
  // these.
  virtual void pass_started(std::size_t /*pass*/, std::size_t /*passes*/) {}
  virtual void pass_finished(const PassSummary& /*pass*/) {}

  // The first write error of an output the reporter keeps to itself (a
  // file it opened), as the harness reports it; the run stops on it. The
  // console, which the session writes to as well, is the session's to
  // watch.
  virtual std::optional<HarnessError> output_error() const { return std::nullopt; }
};

// The format, whether passes show their output, the times and the suite name
// come from `settings`.
std::unique_ptr<Reporter> make_reporter(Output& out, const ReportSettings& settings);

}  // namespace kiv::harness::detail
