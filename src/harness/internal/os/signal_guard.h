// Signals during a run. The handlers only note what arrived and write a
// byte to a wake pipe, which is all a handler may safely do; the runner
// that waits sees the note, stops its cases, and run_with writes the report
// of what finished before it ends the process the way the signal would
// have. SIGINT and SIGTERM are caught in every mode (unless they were
// ignored when the run started); in thread mode the fatal signals of a
// case are caught too, and the crashing thread waits in its handler while
// the run's own thread writes the report, then lets the signal go on. A
// call of exit() or quick_exit() on another thread during a thread-mode run
// is noted the same way: the exiting thread waits while the report is
// written, and the run then ends with the harness's failure status.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiv/harness/test_case.h"

namespace kiv::harness::detail {

// What ended a run early: a signal, or (thread mode) an exit.
struct CaughtSignal {
  int number = 0;  // the signal; 0 for an exit
  // A fatal signal on a thread of this process (thread mode), not an
  // interrupt; `test` is the case that thread was running, if any.
  bool crash = false;
  const TestCase* test = nullptr;
  // A case's thread, or a thread a case started, called exit() (with its
  // status) or quick_exit() (no status) during a thread-mode run; `test`
  // as for a crash.
  bool exit = false;
  std::optional<int> exit_status;
  // A crash or exit on a thread that runs no case (one a case started):
  // the cases running then, in thread mode, each a suspect.
  std::vector<const TestCase*> suspects;

  // A crash or an exit: the process ends whatever the report says.
  bool ends_process() const { return crash || exit; }
};

// What a crash or an exit did, after its subject: "received signal 11
// (Segmentation fault)", "exited with status 3", "called quick_exit".
std::string what_ended(const CaughtSignal& caught);

// Ignores SIGPIPE for the rest of the process, so that a closed pipe is a
// write error to report; forked children get the action it replaced back.
void ignore_broken_pipes();

class SignalGuard {
 public:
  // `catch_crashes`: also catch the fatal signals, exit() and quick_exit()
  // of cases running on this process's threads; an exit then ends the run
  // with `exit_failure_status`. One guard at a time.
  SignalGuard(bool catch_crashes, int exit_failure_status);
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // Readable once a signal has been caught.
  int wake_descriptor() const;
  std::optional<CaughtSignal> caught() const;
  bool catches_crashes() const { return catch_crashes_; }

  // After the report: lets a crashed thread's signal take its course,
  // ends an exited run with the exit failure status, or raises the
  // interrupt again with the action it had before the run.
  [[noreturn]] void end_process(const CaughtSignal& caught) const;

  // In a forked child, first thing: the actions and the signal mask the
  // process had before the harness changed them, and no wake pipe.
  static void restore_in_child();
  // In a fresh process of the test program, first thing: the mask it
  // starts with is the run's, which its parent put back before it started
  // the program, and restore_in_child puts that back.
  static void adopt_start_mask();

  // The case the calling thread runs (nullptr: none), named by a crash.
  static void set_running_case(const TestCase* test);

 private:
  bool catch_crashes_;
};

// A stack of its own for the signal handlers of the thread that makes it,
// so that a case overflowing its stack still gets its crash reported.
class AlternateSignalStack {
 public:
  AlternateSignalStack();
  ~AlternateSignalStack();
  AlternateSignalStack(const AlternateSignalStack&) = delete;
  AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

 private:
  std::unique_ptr<char[]> memory_;
  bool installed_ = false;
};

}  // namespace kiv::harness::detail
