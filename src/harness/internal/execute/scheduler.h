// One scheduler for every mode. It runs the planned cases on the executor
// the isolation asks for (executor.h): threads of this process, worker
// processes, or a process per case, falling back to a process per case
// where worker processes cannot share memory. Slots start one at first and
// all once the cases have run for a millisecond; deadlines, the
// long-running line, --fail-fast and signals are watched here, for every
// mode alike, and every result reaches the session through here.
//
// A case that may run again after a failed try (execute/retry_book.h) is
// told to the session once, with its verdict; its failed tries run again
// in rounds after the plan's, each on an executor of its own.
//
// A signal (os/signal_guard.h), or in thread mode a case past its
// deadline, stops the run: the scheduler takes no
// further result and hands the signal to `stop_run` at once, on whichever
// thread noticed it; `stop_run` reports what finished and ends the
// process. What may still run then (a case's thread, the very thread that
// runs the scheduler in thread mode) is left to the end of the process.
#pragma once

#include <functional>
#include <span>

#include "config/slices.h"
#include "os/signal_guard.h"
#include "plan/selection.h"
#include "report/run_session.h"

namespace kiv::harness::detail {

// Must not return.
using StopRun = std::function<void(const CaughtSignal&)>;

void run_cases(std::span<const PlannedCase> plan, const ExecutionSettings& settings,
               RunSession& session, const SignalGuard& guard, const StopRun& stop_run);

}  // namespace kiv::harness::detail
