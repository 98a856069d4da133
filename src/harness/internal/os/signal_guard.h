// Signals during a run. The handlers only note what arrived and write a
// byte to a wake pipe, which is all a handler may safely do; the runner
// that waits sees the note, stops its cases, and run_with writes the report
// of what finished before it ends the process the way the signal would
// have. SIGINT, SIGTERM, SIGHUP and SIGQUIT are caught in every mode
// (unless they were ignored when the run started); the first one ends the
// run, and the same signals again, while the report is written, wait for
// it (for 10 s at most: then a repeat ends the process at once). In thread
// mode the fatal signals of a case are caught too, and the crashing thread
// waits in its handler while the run's own thread writes the report, then
// lets the signal go on. A call of exit() or quick_exit() on another
// thread during a thread-mode run is noted the same way: the exiting
// thread waits while the report is written, and the run then ends with the
// harness's failure status (see crash_report.h for that side).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

#include "os/caught_signal.h"

namespace kiv::harness::detail {

class SignalGuard {
 public:
  // `catch_crashes`: also catch the fatal signals, exit() and quick_exit()
  // of cases running on this process's threads; an exit then ends the run
  // with `exit_failure_status`. `isolating_setting` names the setting
  // that would have failed only the crashing case; it must outlive the
  // guard. One guard at a time.
  SignalGuard(bool catch_crashes, int exit_failure_status, std::string_view isolating_setting);
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // While another thread watches the run for the guard's own thread (thread
  // mode runs cases on it), a crash or an exit there waits for the report
  // as on any other thread; false gives the guard's thread back its role.
  void watched_from_another_thread(bool watched) const;

  // Readable once a signal has been caught; -1 in thread mode, whose
  // scheduler waits on no descriptor.
  int wake_descriptor() const;
  std::optional<CaughtSignal> caught() const;
  bool catches_crashes() const { return catch_crashes_; }

  // After the report: lets a crashed thread's signal take its course,
  // ends an exited or timed-out run with the exit failure status, or raises the
  // interrupt again with the action it had before the run.
  [[noreturn]] void end_process(const CaughtSignal& caught) const;

 private:
  bool catch_crashes_;
  pid_t thread_;  // the thread that made the guard
};

}  // namespace kiv::harness::detail
