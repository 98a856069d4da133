#include "report/reporter.h"

#include <utility>

#include "report/reporters.h"

namespace kiv::harness::detail {
namespace {

// Hands every event to two reporters, the console's first.
class BothReporters final : public Reporter {
 public:
  BothReporters(std::unique_ptr<Reporter> first, std::unique_ptr<Reporter> second)
      : first_(std::move(first)), second_(std::move(second)) {}

  void run_started(std::size_t case_count) override {
    first_->run_started(case_count);
    second_->run_started(case_count);
  }
  void case_started(const TestCase& test) override {
    first_->case_started(test);
    second_->case_started(test);
  }
  void case_finished(const TestCase& test, const CaseResult& result) override {
    first_->case_finished(test, result);
    second_->case_finished(test, result);
  }
  void case_running_long(const TestCase& test, std::chrono::seconds running_for) override {
    first_->case_running_long(test, running_for);
    second_->case_running_long(test, running_for);
  }
  void run_finished(const RunSummary& summary) override {
    first_->run_finished(summary);
    second_->run_finished(summary);
  }

 private:
  std::unique_ptr<Reporter> first_;
  std::unique_ptr<Reporter> second_;
};

}  // namespace

std::string RunSummary::run_failure() const {
  std::string reasons;
  const auto add = [&](const std::string& reason) {
    if (reason.empty()) return;
    if (!reasons.empty()) reasons += '\n';
    reasons += reason;
  };
  add(run_error);
  add(interruption);
  for (const std::string& stray : stray_failures) add(stray);
  // Cases left unrun with no failure to explain them (--fail-fast stops
  // only after one) are a failure of the run itself.
  if (reasons.empty() && not_run != 0 && failed == 0) {
    add(std::to_string(not_run) + (not_run == 1 ? " selected case" : " selected cases") +
        " did not run");
  }
  return reasons;
}

std::unique_ptr<Reporter> make_reporter(Output& out, const ReportSettings& settings) {
  switch (settings.format) {
    case Format::terse:
      return make_terse_reporter(out, settings);
    case Format::json:
      return make_json_reporter(out, settings);
    case Format::junit:
      return make_junit_reporter(out, settings);
    case Format::pretty:
      break;
  }
  return make_pretty_reporter(out, settings);
}

std::unique_ptr<Reporter> with_junit_copy(std::unique_ptr<Reporter> console, Output& copy,
                                          const ReportSettings& settings) {
  return std::make_unique<BothReporters>(std::move(console), make_junit_reporter(copy, settings));
}

}  // namespace kiv::harness::detail
