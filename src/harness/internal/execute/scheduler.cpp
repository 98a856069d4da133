#include "execute/scheduler.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "authoring/case_timeout.h"
#include "execute/case_execution.h"
#include "execute/executor.h"
#include "execute/executors.h"
#include "execute/retry_book.h"

namespace kiv::harness::detail {
namespace {

// How often the scheduler wakes at least: to send gathered console text,
// to see a caught signal in thread mode, and to look for processes that a
// signal stopped.
constexpr std::chrono::milliseconds check_interval{100};
// Starting a slot costs about as much as a hundred trivial cases (a thread)
// or a few hundred (a process); a run that one slot finishes this soon is
// left to it.
constexpr std::chrono::milliseconds ramp_up_delay{1};

// "the case was running for 1.2 s when the run was interrupted by ...",
// to the nearest tenth of a second.
std::string interrupted_note(std::chrono::nanoseconds running_for, const CaughtSignal& caught) {
  const auto tenths =
      (std::chrono::duration_cast<std::chrono::milliseconds>(running_for).count() + 50) / 100;
  return "the case was running for " + std::to_string(tenths / 10) + "." +
         std::to_string(tenths % 10) + " s when " + stop_reason(caught);
}

class Scheduler final : public RunControl {
 public:
  Scheduler(std::span<const PlannedCase> plan, const ExecutionSettings& settings,
            RunSession& session, RetryBook& book, const SignalGuard& guard, const StopRun& stop_run)
      : plan_(plan),
        settings_(settings),
        clock_(*settings.pacing_clock),
        session_(session),
        book_(book),
        guard_(guard),
        stop_run_(stop_run),
        slot_count_(std::min(settings.threads, plan.size())),
        delivered_(plan.size(), false),
        long_line_for_(slot_count_) {}

  std::size_t slot_count() const { return slot_count_; }

  void run(Executor& executor) {
    executor_ = &executor;
    std::unique_lock held(lock_);
    for (;;) {
      step(executor, held);
      if (!any_alive(executor)) break;
      executor.wait(held, next_wake(executor));
    }
    executor.finish();
  }

  // RunControl

  std::mutex& lock() override { return lock_; }
  std::span<const PlannedCase> plan() const override { return plan_; }
  const ExecutionSettings& settings() const override { return settings_; }

  std::optional<std::size_t> take() override {
    while (cases_left()) {
      const std::size_t index = next_++;
      announce(index);
      if (plan_[index].run) return index;
      finished(index, ignored_result(*plan_[index].test), {});
    }
    return std::nullopt;
  }

  bool cases_left() const override { return next_ < plan_.size() && takes_more(); }
  bool takes_more() const override { return session_.may_start_more(); }

  void announce(std::size_t index) override {
    open_.push_back({index, clock_.now()});
    if (!book_.may_retry(*plan_[index].test)) session_.started(*plan_[index].test);
  }
  bool delivered(std::size_t index) const override { return delivered_[index]; }

  void finished(std::size_t index, CaseResult result, std::string_view report) override {
    if (settings_.capture) {
      result.output += report;
    } else if (!report.empty()) {
      session_.uncaptured_report(report);
    }
    delivered_[index] = true;
    const auto open = std::find_if(open_.begin(), open_.end(),
                                   [&](const OpenCase& began) { return began.index == index; });
    if (open != open_.end()) {
      *open = open_.back();
      open_.pop_back();
    }
    const TestCase& test = *plan_[index].test;
    if (book_.keep_for_retry(test, result)) return;
    report_verdict(session_, book_, test, std::move(result));
  }

  void ended_early(std::size_t index, EarlyEnd how, std::string note,
                   std::optional<std::chrono::nanoseconds> time, std::string output) override {
    finished(index, how, noted_failure(std::move(note)), time, std::move(output));
  }

  void noted(std::size_t index, std::string note, std::chrono::nanoseconds time,
             std::string output) override {
    finished(index, EarlyEnd::harness, noted_failure(std::move(note)), time, std::move(output));
  }

  void run_failed(std::string message) override { session_.run_failed(std::move(message)); }

  Steady::time_point watch(std::unique_lock<std::mutex>& held) override {
    step(*executor_, held);
    return next_wake(*executor_);
  }

 private:
  // A result the harness made itself, after what the case wrote.
  void finished(std::size_t index, EarlyEnd how, const Execution& execution,
                std::optional<std::chrono::nanoseconds> time, std::string output) {
    CaseResult result = result_of(execution);
    result.early_end = how;
    result.time = time;
    result.output = std::move(output);
    finished(index, std::move(result), execution.report);
  }

  // The scheduler's duties once; starting the first slot may run it on the
  // calling thread (thread mode) until its cases are done.
  void step(Executor& executor, std::unique_lock<std::mutex>& held) {
    if (auto caught = guard_.caught()) stop(executor, *caught);
    executor.collect();
    const auto now = clock_.now();
    enforce_deadlines(executor, now);
    report_long_running(executor, now);
    session_.flush_if_due();
    start_slots(executor, held);
  }

  // A signal, or a crash, an exit or a deadline in thread mode, ends the run: the
  // executor ends what it can and fails the case that ended it; every other
  // case that had begun and not finished fails as interrupted, with how
  // long it had run; then the report, and the end of the process.
  void stop(Executor& executor, CaughtSignal& caught) {
    // A worker announces the case it runs when the scheduler looks: look
    // once more, so that each running case is known with its start.
    executor.collect();
    for (std::size_t slot = 0; slot < slot_count_; ++slot) {
      const auto running = executor.running(slot);
      if (!running) continue;
      for (OpenCase& open : open_) {
        if (open.index == running->index) open.since = running->since;
      }
    }
    executor.stop(caught);
    const auto now = clock_.now();
    // Finishing a case takes it out of open_.
    const std::vector<OpenCase> unfinished = open_;
    for (const OpenCase& open : unfinished) {
      if (delivered_[open.index]) continue;
      const auto running_for = now - open.since;
      const Execution execution = noted_failure(interrupted_note(running_for, caught));
      CaseResult result = result_of(execution);
      result.interrupted = true;
      result.time = running_for;
      if (settings_.capture) result.output = executor.output_of_stopped(open.index);
      finished(open.index, std::move(result), execution.report);
      caught.interrupted.push_back(plan_[open.index].test->name);
    }
    for (auto& [test, result] : book_.give_up()) {
      report_verdict(session_, book_, *test, std::move(result));
    }
    stop_run_(caught);
  }

  bool any_alive(const Executor& executor) const {
    for (std::size_t slot = 0; slot < slot_count_; ++slot) {
      if (executor.alive(slot)) return true;
    }
    return false;
  }

  // One slot first; the others once the first case has run for the
  // ramp-up delay, where a slot runs many cases.
  bool ramped(const Executor& executor) {
    if (!ramped_ && executor.slots_take_many_cases()) {
      const auto began = executor.cases_began();
      ramped_ = began && clock_.now() - *began >= ramp_up_delay;
      return ramped_;
    }
    return true;
  }

  void start_slots(Executor& executor, std::unique_lock<std::mutex>& held) {
    if (!executor.cases_left()) return;
    const bool all = ramped(executor);
    for (std::size_t slot = 0; slot < slot_count_ && (slot == 0 || all); ++slot) {
      if (!executor.cases_left()) return;
      if (executor.alive(slot)) continue;
      if (!executor.start(slot, held)) return;
    }
  }

  // A case past its deadline is killed; where cases cannot be killed
  // (thread mode) it stops the run, which ends the process.
  void enforce_deadlines(Executor& executor, Steady::time_point now) {
    for (std::size_t slot = 0; slot < slot_count_; ++slot) {
      const auto running = executor.running(slot);
      if (!running || running->ending) continue;
      const auto deadline = deadline_of(running->index);
      if (!deadline || running->since + *deadline > now) continue;
      if (executor.kills_cases()) {
        executor.kill(slot, EarlyEnd::timeout, timeout_note(*deadline));
        continue;
      }
      CaughtSignal timed_out;
      timed_out.timeout = deadline;
      timed_out.case_name = plan_[running->index].test->name;
      stop(executor, timed_out);
      return;
    }
  }

  // The case's own deadline, else the run's.
  std::optional<std::chrono::milliseconds> deadline_of(std::size_t index) const {
    if (auto own = own_timeout(*plan_[index].test)) return own;
    return settings_.case_timeout;
  }

  // With more than one slot, each case gets a line once it has run for the
  // long-running time.
  void report_long_running(const Executor& executor, Steady::time_point now) {
    if (settings_.threads <= 1) return;
    for (std::size_t slot = 0; slot < slot_count_; ++slot) {
      const auto running = executor.running(slot);
      if (!running || long_line_for_[slot] == running->index ||
          running->since + settings_.long_running_after > now) {
        continue;
      }
      long_line_for_[slot] = running->index;
      session_.running_long(*plan_[running->index].test, settings_.long_running_after);
    }
  }

  // The next deadline, long-running line or ramp-up, at most a check
  // interval away.
  Steady::time_point next_wake(Executor& executor) {
    const auto now = clock_.now();
    auto wake = now + check_interval;
    for (std::size_t slot = 0; slot < slot_count_; ++slot) {
      const auto running = executor.running(slot);
      if (!running) continue;
      if (const auto deadline = deadline_of(running->index); deadline && !running->ending) {
        wake = std::min(wake, running->since + *deadline);
      }
      if (settings_.threads > 1 && long_line_for_[slot] != running->index) {
        wake = std::min(wake, running->since + settings_.long_running_after);
      }
    }
    if (!ramped_ && executor.slots_take_many_cases() && executor.cases_left()) {
      const auto began = executor.cases_began();
      wake = std::min(wake, began ? *began + ramp_up_delay : now + ramp_up_delay);
    }
    return wake;
  }

  std::span<const PlannedCase> plan_;
  const ExecutionSettings& settings_;
  const PacingClock& clock_;
  RunSession& session_;
  RetryBook& book_;
  const SignalGuard& guard_;
  const StopRun& stop_run_;
  Executor* executor_ = nullptr;
  std::size_t slot_count_;
  std::mutex lock_;
  std::size_t next_ = 0;
  std::vector<bool> delivered_;  // by plan index
  // The cases announced and not finished yet, and since when they run:
  // about as many as slots.
  struct OpenCase {
    std::size_t index;
    Steady::time_point since;
  };
  std::vector<OpenCase> open_;
  // The case each slot wrote the long-running line for.
  std::vector<std::optional<std::size_t>> long_line_for_;
  bool ramped_ = false;
};

}  // namespace

void run_cases(std::span<const PlannedCase> plan, const ExecutionSettings& settings,
               RunSession& session, const SignalGuard& guard, const StopRun& stop_run) {
  RetryBook book(settings.retries.value_or(0));
  std::vector<PlannedCase> retried;
  // Each round on an executor of its own: the cases that failed a try and
  // have tries left run again in fresh processes.
  for (std::span<const PlannedCase> round = plan; !round.empty(); round = retried) {
    Scheduler scheduler(round, settings, session, book, guard, stop_run);
    const std::unique_ptr<Executor> executor =
        executor_functions(settings.isolation)
            .make_executor(scheduler, guard, scheduler.slot_count());
    scheduler.run(*executor);
    retried.clear();
    if (!session.may_start_more()) break;
    for (const TestCase* test : book.take_round()) retried.push_back({test, true});
  }
  // A run that stopped taking cases (--fail-fast, an output error) runs no
  // further tries.
  for (auto& [test, result] : book.give_up()) {
    report_verdict(session, book, *test, std::move(result));
  }
}

}  // namespace kiv::harness::detail
