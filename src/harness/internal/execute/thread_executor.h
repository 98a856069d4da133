// Thread mode: each slot is a thread of this process that takes cases in
// plan order, captures its output through the standard streams and reports
// each result itself, under the run's lock. The first slot is the
// scheduler's own thread: a run that it finishes before the others start
// hands its cases to no thread and waits for none. While it runs cases, a
// thread of its own (the watch) does the scheduler's duties, so that a
// case there that runs long, a signal, a crash or an exit is seen as on
// any other thread. A thread whose case runs long enough to be seen is
// named after it (naming each case's thread would cost a system call a
// case) and takes its name back after the case. Where no thread can be had
// at all, the cases run on the scheduler's own thread, unwatched.
//
// What a case leaves changed in the process (signal actions, its thread's
// signal mask, resource limits) is put back after it, before its result
// is reported. A case that crashes or exits ends the whole process, and so
// does one past its deadline, once the report is written; when a signal
// stops the run, the case whose thread did it (or, when the thread runs no
// case, each case running then) is reported failed, and the threads are
// left to the end of the process.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "execute/executor.h"
#include "os/captured_output.h"
#include "os/stream_capture.h"
#include "os/thread_case_settings.h"

namespace kiv::harness::detail {

class ThreadExecutor final : public Executor {
 public:
  ThreadExecutor(RunControl& control, const SignalGuard& guard, std::size_t slots);
  ~ThreadExecutor() override;
  ThreadExecutor(const ThreadExecutor&) = delete;
  ThreadExecutor& operator=(const ThreadExecutor&) = delete;

  bool slots_take_many_cases() const override { return true; }
  std::optional<Steady::time_point> cases_began() const override { return began_; }
  bool cases_left() const override { return control_.cases_left(); }

  bool start(std::size_t slot, std::unique_lock<std::mutex>& held) override;
  bool alive(std::size_t slot) const override { return slots_[slot].alive; }
  std::optional<SlotCase> running(std::size_t slot) const override;
  // A case on a thread cannot be stopped: a deadline stops the run.
  void kill(std::size_t /*slot*/, EarlyEnd /*how*/, std::string /*why*/) override {}
  bool kills_cases() const override { return false; }

  // Names the threads of cases that have run long enough to be seen.
  void collect() override;
  void wait(std::unique_lock<std::mutex>& held, Steady::time_point until) override;
  void stop(CaughtSignal& caught) override;
  void finish() override;

  // The watch's look at the run: the scheduler's duties once. Returns when
  // to look again.
  Steady::time_point look();
  const PacingClock& clock() const { return clock_; }

 private:
  struct Running {
    std::size_t index;
    Steady::time_point since;
    const CapturedOutput* output;  // what it wrote so far, while captured
  };
  struct Slot {
    std::thread thread;               // none for the scheduler's thread
    std::optional<pthread_t> handle;  // the thread, to name it
    bool alive = false;
    std::optional<Running> running;
    bool named = false;  // the thread has its running case's name
  };
  // Runs the first slot on the calling thread, watched; false when no
  // thread could be had to watch it.
  bool run_here_watched(std::unique_lock<std::mutex>& held);
  // Runs the slot's cases on the calling thread; `signal_stack`: memory
  // for its alternate signal stack, none to allocate it.
  void work(std::size_t slot, std::span<char> signal_stack = {});
  void run_case(std::size_t index, CapturedOutput& output, CaseResult& result, std::string& report);
  void fail_running(std::string_view name, bool stopped, EarlyEnd how, std::string note);
  // The fixtures' suite tear-downs, once no case runs any more; with the
  // lock held, which it lets go while they run.
  void tear_down(std::unique_lock<std::mutex>& held);

  RunControl& control_;
  const PacingClock& clock_;
  const SignalGuard& guard_;
  std::vector<Slot> slots_;
  std::optional<StreamCapture> capture_;
  // Put back after each case that changed them: see thread_case_settings.h.
  ThreadCaseSettings settings_;
  // The name the threads had before the first was named after a case.
  pthread_t scheduler_thread_ = pthread_self();
  std::optional<std::string> first_name_;
  std::optional<Steady::time_point> began_;
  bool abandoned_ = false;        // a signal stopped the run
  std::size_t taking_cases_ = 0;  // slots in their loop over cases
  std::condition_variable slot_ended_;
};

}  // namespace kiv::harness::detail
