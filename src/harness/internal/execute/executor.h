// Where cases run, as the scheduler (scheduler.h) sees it, and the
// scheduler, as the places where cases run see it.
//
// An executor runs cases on slots: threads of this process, worker
// processes that run one case after another, or a process per case. It
// starts a slot, says which case a slot runs and since when, reports each
// case that finished, died or was stopped, and kills a slot. The scheduler
// decides when slots start (the ramp-up), hands out the cases and stops
// handing them out (--fail-fast, an output error), enforces deadlines,
// writes the long-running line, stops the run on a signal (or on a
// deadline it cannot enforce otherwise), and delivers
// every result to the session.
//
// Everything here happens under the run's lock (RunControl::lock): the
// scheduler holds it but while it waits, and an executor's own threads
// take it around their cases.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/slices.h"
#include "os/signal_guard.h"
#include "plan/selection.h"
#include "report/case_result.h"

namespace kiv::harness::detail {

// The times of the scheduler and the executors, read from the pacing clock
// (ExecutionSettings::pacing_clock), never from the steady clock itself.
using Steady = std::chrono::steady_clock;

// The case a slot runs now.
struct SlotCase {
  std::size_t index = 0;     // in the plan
  Steady::time_point since;  // when it began, for its deadline and the long-running line
  bool ending = false;       // the executor is killing it already
};

// What executors ask of the scheduler.
class RunControl {
 public:
  virtual std::mutex& lock() = 0;
  virtual std::span<const PlannedCase> plan() const = 0;
  virtual const ExecutionSettings& settings() const = 0;

  // The next case to run, announced; cases that are not to run are
  // reported ignored on the way. None once every case is handed out or
  // the run takes no more (--fail-fast, an output error).
  virtual std::optional<std::size_t> take() = 0;
  // Whether take() would give a case, or the run still takes cases.
  virtual bool cases_left() const = 0;
  virtual bool takes_more() const = 0;

  // Announces a case that a slot took by itself (a worker process takes
  // its cases from memory it shares with the others).
  virtual void announce(std::size_t index) = 0;
  virtual bool delivered(std::size_t index) const = 0;

  // A case that ran to its end; `report` is its failure report, which
  // follows its output when captured and goes to standard error otherwise.
  virtual void finished(std::size_t index, CaseResult result, std::string_view report) = 0;
  // A case whose run ended before the case did (it crashed, exited, hit
  // its deadline or was stopped); `how` says which and `note` how, in
  // words. No expected failure turns it into a pass: only a failed check
  // or an exception leaving the case satisfies one.
  virtual void ended_early(std::size_t index, EarlyEnd how, std::string note,
                           std::optional<std::chrono::nanoseconds> time, std::string output) = 0;
  // A failure the harness notes itself, which no expected failure turns
  // into a pass: a case that could not start, or that broke the harness's
  // results area.
  virtual void noted(std::size_t index, std::string note, std::chrono::nanoseconds time,
                     std::string output) = 0;
  // A failure of the run that belongs to no case: a fixture's suite
  // tear-down that failed.
  virtual void run_failed(std::string message) = 0;

  // The scheduler's duties once, on a thread that watches the run while
  // the scheduler's own thread runs cases (thread mode): a caught signal
  // (which ends the process), deadlines, the long-running line, sending
  // gathered text, starting slots. Returns when to look again.
  virtual Steady::time_point watch(std::unique_lock<std::mutex>& held) = 0;

 protected:
  ~RunControl() = default;
};

class Executor {
 public:
  virtual ~Executor() = default;

  // Whether a slot runs one case after another, so that starting more
  // slots than a short run needs is a cost worth waiting a moment for.
  virtual bool slots_take_many_cases() const = 0;
  // When the first case began, once one has: where the ramp-up counts from.
  virtual std::optional<Steady::time_point> cases_began() const = 0;
  // Whether cases remain for a slot to take.
  virtual bool cases_left() const = 0;

  // Starts an idle slot. What an executor does when it cannot is its own:
  // run the cases on the calling thread, or fail a case with the reason;
  // false when no more slots should be started now.
  virtual bool start(std::size_t slot, std::unique_lock<std::mutex>& held) = 0;
  virtual bool alive(std::size_t slot) const = 0;
  virtual std::optional<SlotCase> running(std::size_t slot) const = 0;
  // Ends what the slot runs at once; `how` and `why` become its case's
  // ending and note.
  virtual void kill(std::size_t slot, EarlyEnd how, std::string why) = 0;
  // Whether kill ends a case. A case on a thread cannot be ended: its
  // deadline ends the run instead, as a signal does.
  virtual bool kills_cases() const { return true; }

  // Takes what the slots did since the last call: results, ended slots.
  virtual void collect() = 0;
  // Sleeps, the lock released, until a slot may have news, the guard
  // caught a signal, or the pacing clock reads `until`.
  virtual void wait(std::unique_lock<std::mutex>& held, Steady::time_point until) = 0;
  // A signal stopped the run: takes no further result, fails the case a
  // crash or an exit ended, and ends what can be ended; the scheduler then
  // fails the cases that were still running. The process ends after the
  // report; a case's thread, which cannot be stopped, may run on until
  // then, and never reports its case.
  virtual void stop(CaughtSignal& caught) = 0;
  // After stop: what a case the stop cut short had written, where that
  // can be read safely; empty where not (a thread that may write on).
  virtual std::string output_of_stopped(std::size_t /*index*/) const { return {}; }
  // Every slot has ended and the run is over.
  virtual void finish() = 0;
};

}  // namespace kiv::harness::detail
