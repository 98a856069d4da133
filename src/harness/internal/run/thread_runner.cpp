#include "run/thread_runner.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "run/case_execution.h"
#include "run/stream_capture.h"
#include "run/thread_name.h"

namespace harness {
namespace {

class ThreadPoolRun {
 public:
  ThreadPoolRun(std::span<const PlannedCase> plan, const Settings& settings, RunSession& session)
      : plan_(plan),
        settings_(settings),
        session_(session),
        running_(std::min(settings.threads, plan.size())) {}

  void run() {
    if (plan_.empty()) return;
    std::optional<StreamCapture> capture;
    if (settings_.capture) capture.emplace();
    // No more threads than cases; the long-running line still goes by the
    // worker count asked for.
    const std::size_t thread_count = std::min(settings_.threads, plan_.size());
    std::vector<std::thread> workers;
    workers.reserve(thread_count);
    add_workers(workers, 1);
    if (workers.empty()) {  // no thread to be had: run them here
      active_ = 1;
      work(0);
      return;
    }
    if (thread_count > 1 && !finished_within(ramp_up_delay)) {
      add_workers(workers, thread_count);
    }
    watch(settings_.threads > 1);
    for (std::thread& worker : workers) worker.join();
  }

 private:
  // Starting a thread costs about as much as a hundred trivial cases; a run
  // that one worker finishes this soon is left to it.
  static constexpr std::chrono::milliseconds ramp_up_delay{1};
  static constexpr std::chrono::milliseconds output_check_interval{100};

  // Grows the pool to `count` workers, fewer when threads cannot be had.
  void add_workers(std::vector<std::thread>& workers, std::size_t count) {
    for (std::size_t slot = workers.size(); slot < count; ++slot) {
      {
        const std::lock_guard lock(mutex_);
        if (next_ >= plan_.size()) return;  // nothing left to take
        ++active_;
      }
      try {
        workers.emplace_back([this, slot] { work(slot); });
      } catch (const std::system_error&) {
        const std::lock_guard lock(mutex_);
        --active_;
        return;
      }
    }
  }

  bool finished_within(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    return all_finished_.wait_for(lock, delay, [&] { return finished_workers_ == active_; });
  }

  struct Running {
    const TestCase* test;
    std::chrono::steady_clock::time_point since;
    bool reported_long;
  };

  void work(std::size_t slot) {
    std::unique_lock lock(mutex_);
    while (next_ < plan_.size() && session_.may_start_more()) {
      const PlannedCase& planned = plan_[next_++];
      const TestCase& test = *planned.test;
      session_.started(test);
      if (!planned.run) {
        session_.finished(test, ignored_result(test));
        continue;
      }
      running_[slot] = Running{&test, std::chrono::steady_clock::now(), false};
      lock.unlock();
      CaseResult result = run_case(test);
      lock.lock();
      running_[slot].reset();
      if (!settings_.capture && !result.output.empty()) {
        session_.uncaptured_report(result.output);
        result.output.clear();
      }
      session_.finished(test, std::move(result));
    }
    if (++finished_workers_ == active_) all_finished_.notify_one();
  }

  CaseResult run_case(const TestCase& test) {
    name_this_thread(test.name);
    CaseResult result;
    if (settings_.capture) StreamCapture::capture_this_thread_into(&result.output);
    const auto start = settings_.clock();
    Execution execution = execute_case(test);
    result.time = settings_.clock() - start;
    StreamCapture::capture_this_thread_into(nullptr);
    result.verdict = execution.failed ? Verdict::failed : Verdict::passed;
    result.message = std::move(execution.message);
    result.message_is_note = execution.message_is_note;
    // Without capture the report alone is kept, for the caller to print.
    result.output += execution.report;
    return result;
  }

  // Waits for the workers, sending console text that has gathered; with
  // `report_long`, reports each case once when it has run for the
  // long-running time.
  void watch(bool report_long) {
    std::unique_lock lock(mutex_);
    while (finished_workers_ != active_) {
      session_.flush_if_due();
      const auto now = std::chrono::steady_clock::now();
      auto wake = now + output_check_interval;
      for (auto& running : running_) {
        if (!report_long || !running || running->reported_long) continue;
        const auto due = running->since + settings_.long_running_after;
        if (due <= now) {
          running->reported_long = true;
          session_.running_long(*running->test, settings_.long_running_after);
        } else {
          wake = std::min(wake, due);
        }
      }
      all_finished_.wait_until(lock, wake);
    }
  }

  std::span<const PlannedCase> plan_;
  const Settings& settings_;
  RunSession& session_;
  std::mutex mutex_;
  std::condition_variable all_finished_;
  std::size_t next_ = 0;
  std::size_t active_ = 0;
  std::size_t finished_workers_ = 0;
  std::vector<std::optional<Running>> running_;
};

}  // namespace

void run_in_threads(std::span<const PlannedCase> plan, const Settings& settings,
                    RunSession& session) {
  ThreadPoolRun(plan, settings, session).run();
}

}  // namespace harness
