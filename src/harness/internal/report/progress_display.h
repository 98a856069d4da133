// The status line at the bottom of the pretty report on a terminal (see
// progress_line.h for what it says). It hears the run's events as a
// reporter, and every write of the console's report and of the harness's
// messages passes through it: it erases the line before each, so that
// result lines never meet it, and puts it back after. Its content is
// rendered anew at most ten times a second: after a write it comes back as
// last rendered until 100 ms have passed; the scheduler's wakes (tick())
// renew it while nothing is written. Once the run has ended the line is
// gone for good. Until a run starts with the line on, every write passes
// straight through.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/clock.h"
#include "plan/selection.h"
#include "report/progress_line.h"
#include "report/reporter.h"
#include "report/sink.h"
#include "report/time_left.h"

namespace kiv::harness::detail {

class ProgressDisplay final : public Reporter {
 public:
  // The terminal's width, asked at each render; empty: it does not say.
  using Columns = std::function<std::optional<std::size_t>()>;

  // `terminal` takes the line (standard error); `out` and `err` are the
  // console's sinks whose writes pass through out_sink() and err_sink().
  ProgressDisplay(Sink& out, Sink& err, Sink& terminal, Columns columns, Clock clock);

  Sink& out_sink() { return out_; }
  // The display's own events for the run's reporters, which own it; first
  // among them, so that the line is gone before the others write.
  std::unique_ptr<Reporter> case_events();
  Sink& err_sink() { return err_; }

  // Draws the line for the run about to start over `plan`'s cases;
  // `recorded`, the cases' durations in an earlier run, may be null and
  // must outlive the run.
  void draw_for(const Plan& plan, const RecordedDurations* recorded);
  // Renders the line anew when 100 ms have passed since it last was.
  void tick();

  // Reporter
  void run_started(std::size_t case_count) override;
  void case_started(const TestCase& test) override;
  void case_finished(const TestCase& test, const CaseResult& result) override;
  void case_running_long(const TestCase& /*test*/, std::chrono::seconds /*running_for*/) override {}
  void run_finished(const RunSummary& summary) override;

 private:
  static constexpr std::chrono::milliseconds render_interval{100};

  class PassingSink final : public Sink {
   public:
    PassingSink(ProgressDisplay& display, Sink& inner) : display_(display), inner_(inner) {}
    int write(std::string_view bytes) override { return display_.pass(inner_, bytes); }

   private:
    ProgressDisplay& display_;
    Sink& inner_;
  };

  int pass(Sink& inner, std::string_view bytes);
  // Both under lock_.
  void show(bool render);
  void erase();

  PassingSink out_;
  PassingSink err_;
  Sink& terminal_;
  Columns columns_;
  Clock clock_;
  std::mutex lock_;
  std::atomic<bool> active_ = false;  // between draw_for and the end of the run
  bool shown_ = false;
  bool mid_line_ = false;  // the last write did not end a line
  std::optional<TimeLeft> time_left_;
  ProgressState state_;
  std::optional<std::chrono::steady_clock::time_point> started_;
  std::optional<std::chrono::steady_clock::time_point> rendered_at_;
  std::string rendered_;
};

}  // namespace kiv::harness::detail
