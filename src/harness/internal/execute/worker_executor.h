// Worker mode: up to `slots` worker processes take cases from a queue they
// share and run them one after another, each result left in the worker's
// mailbox. The executor reads the mailboxes in order, announces each case
// a worker begins, and believes only sealed entries: a case that overwrote
// its worker's mailbox is named by the worker, which puts back the results
// before it and ends; a worker that cannot (it died) loses what was left.
#pragma once

#include <memory>

#include "execute/process_executor.h"

namespace kiv::harness::detail {

class WorkerExecutor final : public ProcessExecutor {
 public:
  // None where the queue cannot be shared with processes.
  static std::unique_ptr<WorkerExecutor> create(RunControl& control, const SignalGuard& guard,
                                                std::size_t slots);
  ~WorkerExecutor() override;

  bool slots_take_many_cases() const override { return true; }
  std::optional<Steady::time_point> cases_began() const override;
  bool cases_left() const override;
  bool start(std::size_t slot, std::unique_lock<std::mutex>& held) override;
  void finish() override;

 private:
  WorkerExecutor(RunControl& control, const SignalGuard& guard, std::size_t slots,
                 WorkQueue* queue);

  [[noreturn]] void run_in_child(Slot& slot, std::optional<std::size_t> single) override;
  void collect_results() override;
  void process_ended(Slot& slot, std::optional<int> status) override;
  bool between_cases(const Slot& slot) const override;
  int wake_descriptor() const override { return wake_; }
  Steady::time_point sleep_until(Steady::time_point until) const override;
  bool ready_to_sleep() override;
  void woke() override;

  void collect_from(Slot& slot);
  bool announce(Slot& slot, const CaseRecord& record, EntryRead::Kind kind);
  void unreadable(Slot& slot);
  void give_up(Slot& slot, std::string_view note);
  void overwritten(Slot& slot);
  void lost(Slot& slot);
  void report_lost_results();
  std::size_t handed_out() const;
  bool anything_to_collect() const;

  WorkQueue* queue_;
  int wake_ = -1;              // the workers' wake-up counter
  std::size_t collected_ = 0;  // results taken from the mailboxes
  std::chrono::milliseconds look_interval_;
  bool overwrites_seen_ = false;
};

}  // namespace kiv::harness::detail
