#include "report/progress_display.h"

#include <algorithm>
#include <utility>

namespace kiv::harness::detail {
namespace {

// Back to the line's start, and clear it.
constexpr std::string_view erase_line = "\r\x1b[K";
// A terminal's width when it does not say.
constexpr std::size_t default_columns = 80;

// The display's events, for the reporters that own what they hold.
class DisplayEvents final : public Reporter {
 public:
  explicit DisplayEvents(ProgressDisplay& display) : display_(display) {}
  void run_started(std::size_t case_count) override { display_.run_started(case_count); }
  void case_started(const TestCase& test) override { display_.case_started(test); }
  void case_finished(const TestCase& test, const CaseResult& result) override {
    display_.case_finished(test, result);
  }
  void case_running_long(const TestCase& test, std::chrono::seconds running_for) override {
    display_.case_running_long(test, running_for);
  }
  void run_finished(const RunSummary& summary) override { display_.run_finished(summary); }

 private:
  ProgressDisplay& display_;
};

}  // namespace

std::unique_ptr<Reporter> ProgressDisplay::case_events() {
  return std::make_unique<DisplayEvents>(*this);
}

ProgressDisplay::ProgressDisplay(Sink& out, Sink& err, Sink& terminal, Columns columns, Clock clock)
    : out_(*this, out),
      err_(*this, err),
      terminal_(terminal),
      columns_(std::move(columns)),
      clock_(clock) {}

void ProgressDisplay::draw_for(const Plan& plan, const RecordedDurations* recorded) {
  std::vector<std::string_view> names;
  names.reserve(plan.cases.size());
  for (const PlannedCase& planned : plan.cases) names.push_back(planned.test->name);
  const std::lock_guard held(lock_);
  time_left_.emplace(names, recorded);
  state_.total = names.size();
  active_ = true;
}

void ProgressDisplay::tick() {
  if (!active_) return;
  const std::lock_guard held(lock_);
  if (!active_ || !started_ || mid_line_) return;
  const bool due = !rendered_at_ || clock_() - *rendered_at_ >= render_interval;
  if (due || !shown_) show(due);
}

void ProgressDisplay::run_started(std::size_t /*case_count*/) {
  if (!active_) return;
  const std::lock_guard held(lock_);
  started_ = clock_();
}

void ProgressDisplay::case_started(const TestCase& test) {
  if (!active_) return;
  const std::lock_guard held(lock_);
  state_.running.push_back({test.name, clock_()});
}

void ProgressDisplay::case_finished(const TestCase& test, const CaseResult& result) {
  if (!active_) return;
  const std::lock_guard held(lock_);
  auto& running = state_.running;
  const auto found = std::find_if(running.begin(), running.end(), [&](const RunningCase& open) {
    // The very name the case started with: names are unique.
    return open.name.data() == test.name.data() && open.name.size() == test.name.size();
  });
  if (found != running.end()) {
    *found = running.back();
    running.pop_back();
  }
  ++state_.done;
  if (is_failure(result.verdict)) ++state_.failed;
  time_left_->finished(test.name, result.time);
}

void ProgressDisplay::run_finished(const RunSummary& /*summary*/) {
  if (!active_) return;
  const std::lock_guard held(lock_);
  erase();
  active_ = false;
}

int ProgressDisplay::pass(Sink& inner, std::string_view bytes) {
  if (!active_) return inner.write(bytes);
  const std::lock_guard held(lock_);
  erase();
  const int error = inner.write(bytes);
  // A partial line (the prompt of a case that reads the terminal, say) is
  // left alone until a line ends.
  if (!bytes.empty()) mid_line_ = bytes.back() != '\n';
  if (active_ && started_ && !mid_line_) {
    show(!rendered_at_ || clock_() - *rendered_at_ >= render_interval);
  }
  return error;
}

void ProgressDisplay::show(bool render) {
  if (render) {
    const auto now = clock_();
    state_.elapsed = now - *started_;
    std::chrono::nanoseconds running{0};
    for (const RunningCase& open : state_.running) running += now - open.since;
    state_.left = time_left_->estimate(state_.elapsed, running);
    // One column short of the width: a line that fills it would wrap on
    // some terminals.
    const std::size_t columns = columns_().value_or(default_columns);
    rendered_ = progress_text(state_, now, columns > 1 ? columns - 1 : 0);
    rendered_at_ = now;
  }
  std::string bytes(erase_line);
  bytes += rendered_;
  // The terminal is the console's last resort: a line it cannot take is
  // given up, and the run's own report says nothing of it.
  if (terminal_.write(bytes) != 0) {
    active_ = false;
    return;
  }
  shown_ = true;
}

void ProgressDisplay::erase() {
  if (!shown_) return;
  shown_ = false;
  terminal_.write(erase_line);
}

}  // namespace kiv::harness::detail
