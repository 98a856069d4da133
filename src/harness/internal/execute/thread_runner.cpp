#include "execute/thread_runner.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "execute/case_execution.h"
#include "execute/forked_copy.h"
#include "os/alternate_stack.h"
#include "os/crash_report.h"
#include "os/stream_capture.h"
#include "os/thread_name.h"

namespace kiv::harness::detail {
namespace {

class ThreadPoolRun {
 public:
  ThreadPoolRun(std::span<const PlannedCase> plan, const ExecutionSettings& settings,
                RunSession& session, const SignalGuard& guard)
      : plan_(plan),
        settings_(settings),
        session_(session),
        guard_(guard),
        running_(std::min(settings.threads, plan.size())) {}

  // After a signal the workers may still be running cases: they are
  // detached and the object must outlive them (the process ends soon).
  std::optional<CaughtSignal> run() {
    if (plan_.empty()) return std::nullopt;
    // A copy that a case forks ends in execute_case, before it could run
    // the rest of the run again.
    watch_for_forked_copies();
    if (settings_.capture) capture_.emplace();
    // No more threads than cases; the long-running line still goes by the
    // worker count asked for.
    const std::size_t thread_count = std::min(settings_.threads, plan_.size());
    std::vector<std::thread> workers;
    workers.reserve(thread_count);
    add_workers(workers, 1);
    if (workers.empty()) {  // no thread to be had: run them here
      active_ = 1;
      work(0);
      return std::nullopt;
    }
    if (thread_count > 1 && !finished_within(ramp_up_delay)) {
      add_workers(workers, thread_count);
    }
    const auto caught = watch(settings_.threads > 1);
    for (std::thread& worker : workers) {
      if (caught) {
        worker.detach();
      } else {
        worker.join();
      }
    }
    return caught;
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
    const CapturedOutput* output;  // what it wrote so far, while captured
  };

  void work(std::size_t slot) {
    // A case that overflows its stack still gets its crash reported.
    std::optional<AlternateSignalStack> signal_stack;
    if (guard_.catches_crashes()) signal_stack.emplace();
    std::unique_lock lock(mutex_);
    while (!abandoned_ && next_ < plan_.size() && session_.may_start_more()) {
      const PlannedCase& planned = plan_[next_++];
      const TestCase& test = *planned.test;
      session_.started(test);
      if (!planned.run) {
        session_.finished(test, ignored_result(test));
        continue;
      }
      CaseResult result;
      CapturedOutput output;
      running_[slot] = Running{&test, std::chrono::steady_clock::now(), false, &output};
      lock.unlock();
      run_case(test, output, result);
      lock.lock();
      running_[slot].reset();
      if (abandoned_) return;
      if (!settings_.capture && !result.output.empty()) {
        session_.uncaptured_report(result.output);
        result.output.clear();
      }
      session_.finished(test, std::move(result));
    }
    if (++finished_workers_ == active_) all_finished_.notify_one();
  }

  void run_case(const TestCase& test, CapturedOutput& output, CaseResult& result) {
    name_this_thread(test.name);
    if (settings_.capture) StreamCapture::capture_this_thread_into(&output);
    set_running_case(&test);
    const auto start = settings_.clock();
    Execution execution = execute_case(test);
    result.time = settings_.clock() - start;
    set_running_case(nullptr);
    StreamCapture::capture_this_thread_into(nullptr);
    result.verdict = execution.failed ? Verdict::failed : Verdict::passed;
    result.message = std::move(execution.message);
    result.message_is_note = execution.message_is_note;
    // Without capture the report alone is kept, for the caller to print.
    result.output = output.text() + execution.report;
  }

  // Waits for the workers, sending console text that has gathered; with
  // `report_long`, reports each case once when it has run for the
  // long-running time. Returns early when a signal is caught.
  std::optional<CaughtSignal> watch(bool report_long) {
    std::unique_lock lock(mutex_);
    while (finished_workers_ != active_) {
      if (auto caught = guard_.caught()) {
        abandon(*caught);
        return caught;
      }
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
    return std::nullopt;
  }

  // Takes no further result. A case that crashed or exited is reported
  // failed with what it wrote so far; when the thread that did it runs no
  // case, every case running then is (one of them started that thread).
  // Called with the lock held.
  void abandon(CaughtSignal& caught) {
    abandoned_ = true;
    if (!caught.ends_process()) return;
    if (caught.test != nullptr) {
      fail_running(*caught.test, true,
                   "the case " + what_ended(caught) + (caught.exit ? " before it finished" : "") +
                       ", which ends the whole test process");
      return;
    }
    for (const auto& running : running_) {
      if (running) caught.suspects.push_back(running->test);
    }
    const std::size_t count = caught.suspects.size();
    for (const TestCase* suspect : caught.suspects) {
      fail_running(
          *suspect, false,
          "a thread that runs no case " + what_ended(caught) + " while this case was running" +
              (count > 1 ? " (one of " + std::to_string(count) + " cases)" : std::string()) +
              ", which ends the whole test process");
    }
  }

  // `stopped`: the case's own thread is the one waiting in the handler, so
  // what it wrote can be read; a suspect's thread may still be writing.
  void fail_running(const TestCase& test, bool stopped, std::string note) {
    const auto running = std::find_if(running_.begin(), running_.end(), [&](const auto& slot) {
      return slot && slot->test == &test;
    });
    Execution execution = judge_expected_failure(test, noted_failure(std::move(note)));
    CaseResult result;
    result.verdict = execution.failed ? Verdict::failed : Verdict::passed;
    result.message = std::move(execution.message);
    result.message_is_note = execution.message_is_note;
    if (running != running_.end()) {
      result.time = std::chrono::steady_clock::now() - (*running)->since;
      if (settings_.capture && stopped) result.output = (*running)->output->text();
    }
    if (settings_.capture) {
      result.output += execution.report;
    } else {
      session_.uncaptured_report(execution.report);
    }
    session_.finished(test, std::move(result));
  }

  std::span<const PlannedCase> plan_;
  const ExecutionSettings& settings_;
  RunSession& session_;
  const SignalGuard& guard_;
  std::optional<StreamCapture> capture_;
  bool abandoned_ = false;  // a signal stopped the run
  std::mutex mutex_;
  std::condition_variable all_finished_;
  std::size_t next_ = 0;
  std::size_t active_ = 0;
  std::size_t finished_workers_ = 0;
  std::vector<std::optional<Running>> running_;
};

}  // namespace

std::optional<CaughtSignal> run_in_threads(std::span<const PlannedCase> plan,
                                           const ExecutionSettings& settings, RunSession& session,
                                           const SignalGuard& guard) {
  auto run = std::make_unique<ThreadPoolRun>(plan, settings, session, guard);
  const auto caught = run->run();
  // Workers may still be inside cases; they find the run abandoned.
  if (caught) static_cast<void>(run.release());
  return caught;
}

}  // namespace kiv::harness::detail
