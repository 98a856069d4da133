// The bookkeeping of one run between the runners and the report: counts,
// the results the closing sections need, --ensure-time and --fail-fast. Runners call it one event
// at a time (under their lock).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "config/harness_error.h"
#include "config/slices.h"
#include "plan/selection.h"
#include "report/case_result.h"
#include "report/output.h"
#include "report/progress_display.h"
#include "report/reporter.h"

namespace kiv::harness::detail {

class RunSession {
 public:
  // `out` is the console that `reporter` writes to.
  RunSession(Reporter& reporter, Output& out, Output& err, const ReportSettings& settings);

  void started(const TestCase& test);
  void finished(const TestCase& test, CaseResult result);
  void running_long(const TestCase& test, std::chrono::seconds running_for);
  // A failure report of a case whose output is not captured.
  void uncaptured_report(std::string_view report);
  // Sends console text that has gathered for 100 ms; runners call it when
  // they wake while waiting.
  void flush_if_due();
  // The status line that flush_if_due renews, when there is one.
  void show_progress_on(ProgressDisplay& display) { progress_ = &display; }

  // Stops the run before its next case on an error of the harness's own
  // (a report file that cannot be opened): it is the run's output error.
  void stop_on(HarnessError error);
  // A failure of the run that belongs to no case (RunSummary::suite_failures).
  void run_failed(std::string message);

  // A repeated run (ReportSettings::passes above 1): before the cases of
  // pass `pass` (from 1), and after them; end_pass says whether the pass
  // went well (no case failed, every case finished, no suite tear-down
  // failed).
  void begin_pass(std::size_t pass);
  bool end_pass(const Plan& plan, std::chrono::nanoseconds elapsed);

  // False after an output error, or after a failure with --fail-fast.
  bool may_start_more() const;
  // The first output error (the one the run stopped on, the console's,
  // then the reporter's), as the harness reports it.
  std::optional<HarnessError> output_error() const;

  // Cases of `plan` that did not finish count as not run: of the last pass
  // that started, in a repeated run.
  RunSummary summary(const Plan& plan, std::chrono::nanoseconds elapsed);

 private:
  Reporter& reporter_;
  Output& out_;
  Output& err_;
  const ReportSettings& settings_;
  RunSummary totals_;
  std::vector<const TestCase*> finished_;  // of the pass under way
  ProgressDisplay* progress_ = nullptr;
  // The pass under way (0 in a run of one pass), whether its end was told,
  // and the totals when it began.
  std::size_t pass_ = 0;
  bool pass_ended_ = false;
  std::size_t passed_before_ = 0;
  std::size_t failed_before_ = 0;
  std::size_t ignored_before_ = 0;
  std::size_t suite_failures_before_ = 0;
  bool stopped_ = false;
  std::optional<HarnessError> stopped_on_;
};

}  // namespace kiv::harness::detail
