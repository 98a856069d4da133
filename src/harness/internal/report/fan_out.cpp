/*
 * Makes several reporters act as one by passing each event to them in the order of the vector. The
 * wrapper owns the reporters and keeps no other state. An event has reached the whole list when
 * the call returns, unless a reporter throws, which keeps the later ones from getting it.
 */
#include "report/fan_out.h"

#include <utility>

namespace kiv::harness::detail {
namespace {

class FanOut final : public Reporter {
 public:
  explicit FanOut(std::vector<std::unique_ptr<Reporter>> reporters)
      : reporters_(std::move(reporters)) {}

  // Each event needs a forwarding loop of its own here to reach the wrapped reporters.
  void run_started(std::size_t case_count) override {
    for (const auto& reporter : reporters_) reporter->run_started(case_count);
  }
  void case_started(const TestCase& test) override {
    for (const auto& reporter : reporters_) reporter->case_started(test);
  }
  void case_finished(const TestCase& test, const CaseResult& result) override {
    for (const auto& reporter : reporters_) reporter->case_finished(test, result);
  }
  void case_running_long(const TestCase& test, std::chrono::seconds running_for) override {
    for (const auto& reporter : reporters_) reporter->case_running_long(test, running_for);
  }
  void run_finished(const RunSummary& summary) override {
    for (const auto& reporter : reporters_) reporter->run_finished(summary);
  }
  void pass_started(std::size_t pass, std::size_t passes) override {
    for (const auto& reporter : reporters_) reporter->pass_started(pass, passes);
  }
  void pass_finished(const PassSummary& pass) override {
    for (const auto& reporter : reporters_) reporter->pass_finished(pass);
  }

  std::optional<HarnessError> output_error() const override {
    for (const auto& reporter : reporters_) {
      // Stops at the first error in list order; the reporters after it are not asked.
      if (auto error = reporter->output_error()) return error;
    }
    return std::nullopt;
  }

 private:
  std::vector<std::unique_ptr<Reporter>> reporters_;
};

}  // namespace

// A single reporter is handed back as it is, without a wrapper. An empty list gives a reporter
// that ignores events and has no error.
std::unique_ptr<Reporter> fan_out(std::vector<std::unique_ptr<Reporter>> reporters) {
  if (reporters.size() == 1) return std::move(reporters.front());
  return std::make_unique<FanOut>(std::move(reporters));
}

}  // namespace kiv::harness::detail
