// Case mode: a fresh process for every case, forked when a slot is free;
// the case's result is the one entry of the process's mailbox, believed
// only when it reads as the process writes one. A fork refused for want of
// processes (EAGAIN) is tried again once a running case has ended; only
// with none running does the case fail for it.
#pragma once

#include "execute/process_executor.h"

namespace kiv::harness::detail {

class CaseExecutor final : public ProcessExecutor {
 public:
  CaseExecutor(RunControl& control, const SignalGuard& guard, std::size_t slots)
      : ProcessExecutor(control, guard, slots) {}

  // Every case needs a process of its own anyway: no ramp-up.
  bool slots_take_many_cases() const override { return false; }
  std::optional<Steady::time_point> cases_began() const override { return std::nullopt; }
  bool cases_left() const override;
  bool start(std::size_t slot, std::unique_lock<std::mutex>& held) override;

 private:
  [[noreturn]] void run_in_child(Slot& slot, std::optional<std::size_t> single) override;
  void process_ended(Slot& slot, std::optional<int> status) override;

  // A case taken (and announced) whose fork was refused for now.
  std::optional<std::size_t> waiting_for_a_process_;
};

}  // namespace kiv::harness::detail
