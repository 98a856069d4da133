/*
 * Stands between the runners and the reporter: each event is passed on and counted in `totals_`,
 * which summary() finally hands over. A repeated run brackets its cases with begin_pass() and
 * end_pass(); a pass's own counts are the totals less those noted at its start. A failure under
 * --fail-fast or an output error does not end anything here: it makes may_start_more() false,
 * which the runners have to ask.
 */
#include "report/run_session.h"

#include <unordered_set>
#include <utility>

namespace kiv::harness::detail {

RunSession::RunSession(Reporter& reporter, Output& out, Output& err, const ReportSettings& settings)
    : reporter_(reporter), out_(out), err_(err), settings_(settings) {}

void RunSession::started(const TestCase& test) {
  reporter_.case_started(test);
}

// The verdict is settled before anything else, so that the reporter, the counts and the kept
// results agree on it. The reporter is called before the switch because the switch may move
// `result` away.
void RunSession::finished(const TestCase& test, CaseResult result) {
  // --ensure-time: a passed case over its critical time fails.
  if (result.verdict == Verdict::passed && result.time &&
      settings_.time_limit.exceeded_by(test.kind, *result.time)) {
    result.verdict = Verdict::failed_time_limit;
  }
  finished_.push_back(&test);
  reporter_.case_finished(test, result);
  switch (result.verdict) {
    case Verdict::passed:
      ++totals_.passed;
      if (result.flaky()) ++totals_.flaky;
      if (settings_.show_output) totals_.successes.push_back({&test, std::move(result), pass_});
      break;
    case Verdict::failed:
      ++totals_.failed;
      totals_.failures.push_back({&test, std::move(result), pass_});
      // Once set it stays set, also across begin_pass(), so a stop holds for later passes too.
      stopped_ = stopped_ || settings_.fail_fast;
      break;
    case Verdict::failed_time_limit:
      ++totals_.failed;
      totals_.time_failures.push_back({&test, std::move(result), pass_});
      stopped_ = stopped_ || settings_.fail_fast;
      break;
    case Verdict::ignored:
      ++totals_.ignored;
      break;
  }
}

void RunSession::running_long(const TestCase& test, std::chrono::seconds running_for) {
  reporter_.case_running_long(test, running_for);
}

void RunSession::uncaptured_report(std::string_view report) {
  err_.text(report);
  err_.flush();
}

void RunSession::flush_if_due() {
  out_.flush_if_due();
  if (progress_) progress_->tick();
}

bool RunSession::may_start_more() const {
  return !stopped_ && !output_error();
}

void RunSession::stop_on(HarnessError error) {
  // The first error wins; later ones are dropped.
  if (!stopped_on_) stopped_on_ = std::move(error);
}

std::optional<HarnessError> RunSession::output_error() const {
  if (stopped_on_) return stopped_on_;
  if (const auto error = out_.error()) return HarnessError::io_when("writing the report", *error);
  return reporter_.output_error();
}

void RunSession::run_failed(std::string message) {
  totals_.suite_failures.push_back(std::move(message));
}

// Notes the totals and empties `finished_`, so that end_pass() and summary() see this pass alone.
void RunSession::begin_pass(std::size_t pass) {
  pass_ = pass;
  pass_ended_ = false;
  passed_before_ = totals_.passed;
  failed_before_ = totals_.failed;
  ignored_before_ = totals_.ignored;
  suite_failures_before_ = totals_.suite_failures.size();
  finished_.clear();
  reporter_.pass_started(pass, settings_.passes);
}

// With 4 passed at the start of the pass and 7 now, the pass has 3. `not_run` is an unsigned
// difference, so `plan` must be the one the pass ran, with each case finished at most once.
bool RunSession::end_pass(const Plan& plan, std::chrono::nanoseconds elapsed) {
  PassSummary pass;
  pass.pass = pass_;
  pass.passes = settings_.passes;
  pass.passed = totals_.passed - passed_before_;
  pass.failed = totals_.failed - failed_before_;
  pass.ignored = totals_.ignored - ignored_before_;
  pass.not_run = plan.cases.size() - finished_.size();
  pass.suite_failures = totals_.suite_failures.size() - suite_failures_before_;
  pass.elapsed = elapsed;
  if (!pass.ok()) totals_.failed_passes.push_back(pass_);
  pass_ended_ = true;
  reporter_.pass_finished(pass);
  return pass.ok();
}

RunSummary RunSession::summary(const Plan& plan, std::chrono::nanoseconds elapsed) {
  // `pass_ended_` keeps a pass that end_pass() has already judged from being listed twice.
  if (pass_ != 0 && !pass_ended_) {
    // A pass that a stop ended: it failed whatever its cases did.
    totals_.failed_passes.push_back(pass_);
    pass_ended_ = true;
  }
  // Empties the session's totals, so this is to be called once, after the last event.
  RunSummary summary = std::move(totals_);
  summary.passes = settings_.passes;
  summary.passes_started = settings_.passes > 1 ? pass_ : 1;
  summary.filtered_out = plan.filtered_out;
  summary.elapsed = elapsed;
  // A run stopped early (--fail-fast, an output error, a signal) leaves
  // cases that never started or never finished.
  if (finished_.size() < plan.cases.size()) {
    // A set makes each lookup constant time on average; walking the plan keeps the unrun cases in
    // plan order.
    const std::unordered_set<const TestCase*> finished(finished_.begin(), finished_.end());
    for (const PlannedCase& planned : plan.cases) {
      if (!finished.contains(planned.test)) summary.not_run_cases.push_back(planned.test);
    }
  }
  summary.not_run = summary.not_run_cases.size();
  if (const auto error = output_error()) summary.run_error = error->message;
  return summary;
}

}  // namespace kiv::harness::detail
