// Signals during a run. The handlers only note what arrived and write a
// byte to a wake pipe, which is all a handler may safely do; the runner
// that waits sees the note, stops its cases, and run_with writes the report
// of what finished before it ends the process the way the signal would
// have. SIGINT and SIGTERM are caught in every mode (unless they were
// ignored when the run started); in thread mode the fatal signals of a
// case are caught too, and the crashing thread waits in its handler while
// the run's own thread writes the report, then lets the signal go on.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kiv/harness/test_case.h"

namespace harness {

struct CaughtSignal {
  int number = 0;
  // A fatal signal on a thread of this process (thread mode), not an
  // interrupt; `test` is the case that thread was running, if any.
  bool crash = false;
  const TestCase* test = nullptr;
};

// Ignores SIGPIPE for the rest of the process, so that a closed pipe is a
// write error to report; forked children get the action it replaced back.
void ignore_broken_pipes();

class SignalGuard {
 public:
  // `catch_crashes`: also catch the fatal signals of cases running on this
  // process's threads. One guard at a time.
  explicit SignalGuard(bool catch_crashes);
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // Readable once a signal has been caught.
  int wake_descriptor() const;
  std::optional<CaughtSignal> caught() const;
  bool catches_crashes() const { return catch_crashes_; }

  // After the report: lets a crashed thread's signal take its course, or
  // raises the interrupt again with the action it had before the run.
  [[noreturn]] void end_process(const CaughtSignal& caught) const;

  // In a forked child, first thing: the actions and the signal mask the
  // process had before the harness changed them, and no wake pipe.
  static void restore_in_child();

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

// "signal 11 (Segmentation fault)".
std::string describe_signal(int number);

}  // namespace harness
