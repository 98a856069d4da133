// What the two process modes share: a slot is a child process (a worker
// or the process of one case) with a mailbox in shared memory for its
// results (case_mailbox.h) and a capture file of its own, so that a case
// that crashes, exits, hangs past its deadline or stops ends alone. The
// executor reports such a case with what happened and its captured output,
// kills the child's process group, and lets the scheduler start another.
//
// The scheduler's thread does all of it, and never blocks on a child: it
// sleeps in poll() on a pidfd per child (readable when the process ends),
// a wake-up counter and the signal guard's pipe, and reaps with WNOHANG.
// A child it killed that has not ended after kill_allowance (the kernel
// holds it) is reported and left behind, never waited for without end.
#pragma once

#include <poll.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "execute/case_mailbox.h"
#include "execute/executor.h"
#include "os/forked_child.h"

namespace kiv::harness::detail {

class ProcessExecutor : public Executor {
 public:
  ~ProcessExecutor() override;
  ProcessExecutor(const ProcessExecutor&) = delete;
  ProcessExecutor& operator=(const ProcessExecutor&) = delete;

  bool alive(std::size_t slot) const override { return slots_[slot].child.alive(); }
  std::optional<SlotCase> running(std::size_t slot) const override;
  void kill(std::size_t slot, EarlyEnd how, std::string why) override;
  void collect() override;
  void wait(std::unique_lock<std::mutex>& held, Steady::time_point until) override;
  // Kills every child and reaps it without reporting its case; what had
  // finished before is still taken. `caught` learns whether every child
  // ended.
  void stop(CaughtSignal& caught) override;
  std::string output_of_stopped(std::size_t index) const override;
  void finish() override {}

 protected:
  // The case a child runs, as it was announced.
  struct RunningCase {
    std::size_t index = 0;
    Steady::time_point since;             // for its deadline
    Steady::time_point started_on_clock;  // by the run's clock
    std::uint64_t output_begin = 0;
  };

  // One child process and what the executor keeps for it; slots are
  // reused for the processes that replace each other.
  struct Slot {
    ForkedChild child;
    bool ready = false;  // the pidfd was readable at the last wake
    int capture = -1;    // the output file of its process, shared with it
    Mailbox* mailbox = nullptr;
    // What the process's entries are sealed with, kept here where its
    // cases cannot reach it.
    std::uint64_t seal_key = 0;
    // Worker mode: since when the next entry has not read as sealed.
    std::optional<Steady::time_point> unreadable_since;
    // The entries taken from the mailbox: the executor's own count, which
    // a case cannot overwrite.
    std::uint64_t taken = 0;
    Steady::time_point forked_on_clock;
    Steady::time_point forked_since;
    // The oldest unfinished case of the process, once announced; in case
    // mode the case the process runs.
    std::optional<RunningCase> current;
    // Worker mode: the last case a worker of the slot took (they take
    // cases in plan order).
    std::optional<std::size_t> last_index;
    // The process overwrote its mailbox: nothing more is read from it, and
    // the next process gets a new one.
    bool overwritten = false;
    // Why the executor killed the process (a deadline, a stop).
    struct Ending {
      EarlyEnd how;
      std::string note;
    };
    std::optional<Ending> ending;
    // When the executor killed it.
    std::optional<Steady::time_point> killed_at;
  };

  static constexpr std::string_view overwrite_note =
      "the case's process overwrote the harness's results area";

  ProcessExecutor(RunControl& control, const SignalGuard& guard, std::size_t slots);

  // Forks the slot's process: a worker, or with `single` the process of
  // that one case; returns the errno when that fails, else 0.
  int spawn(Slot& slot, std::optional<std::size_t> single);
  // The child's side, after the set-up that every child gets.
  [[noreturn]] virtual void run_in_child(Slot& slot, std::optional<std::size_t> single) = 0;

  // Hooks of the modes. Takes the results the children left so far.
  virtual void collect_results() {}
  // The slot's process has ended, with its wait status when that is known.
  virtual void process_ended(Slot& slot, std::optional<int> status) = 0;
  // Whether the slot's process is between two cases.
  virtual bool between_cases(const Slot& /*slot*/) const { return false; }
  // A descriptor the children write to to wake the executor; -1: none.
  virtual int wake_descriptor() const { return -1; }
  // The sleep's end, no later than `until`.
  virtual Steady::time_point sleep_until(Steady::time_point until) const { return until; }
  // Just before the sleep: false when there is something to collect at
  // once. woke() follows every sleep that ready_to_sleep allowed.
  virtual bool ready_to_sleep() { return true; }
  virtual void woke() {}

  // Results.
  std::string output_of(const Slot& slot, std::uint64_t begin, std::uint64_t end) const;
  std::string output_of(const Slot& slot, const CaseRecord& record) const;
  // Whether a done entry reads as a child writes one.
  bool sound_result(const Slot& slot, const CaseRecord& record) const;
  // A done entry, with the time the case's own process measured.
  void deliver_entry(const Slot& slot, const EntryRead& entry);
  // A case whose process ended before it finished: what happened, after
  // what it wrote.
  void deliver_unfinished(const Slot& slot, const RunningCase& running, std::optional<int> status);
  void noted(std::size_t index, std::string_view note, std::chrono::nanoseconds time,
             std::string output);

  bool any_alive() const;
  // SIGKILL to the slot's process and its group; it is reaped as it ends.
  void kill_child(Slot& slot);
  // Every child and its group, reaped without reporting the cases they
  // ran; the cases they announced stay announced. The ids of those that
  // had not ended after kill_allowance, left behind.
  std::vector<pid_t> end_children();

  RunControl& control_;
  const SignalGuard& guard_;
  const ExecutionSettings& settings_;
  const PacingClock& clock_;
  std::vector<Slot> slots_;

 private:
  void settle_processes();
  // Reaps the slot's process if it ended; with `stops`, also kills one
  // that a signal has stopped, which nothing would ever continue.
  void check(Slot& slot, bool stops);
  void ended(Slot& slot, std::optional<int> status);
  // A killed process that has not ended in time: its case is reported
  // with that, and the slot is free for another.
  void leave_behind(Slot& slot);
  // What the process of `slot` said of its fixtures' tear-downs, once it
  // ended (`how`) or was left behind.
  void settle_tear_downs(const Slot& slot, const std::string& how);
  // The process is gone; what the slot knows of its mailbox stays until
  // the next process (an interrupted run still collects what finished).
  void forget(Slot& slot);

  pid_t scheduler_;  // this process, which its children die with
  Steady::time_point last_sweep_ = clock_.now();
  // What the next child keeps: the program's descriptors and its own.
  std::vector<int> kept_;
  std::vector<Mailbox*> foreign_mailboxes_;
  std::vector<pollfd> watched_;
};

}  // namespace kiv::harness::detail
