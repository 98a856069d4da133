// Thread mode: a pool of worker threads takes the planned cases in plan
// order; each worker names itself after the case it runs, captures its
// output through the standard streams and reports through the session
// under one lock. The pool starts with one worker and grows to the worker
// count once the run has lasted a millisecond. The calling thread waits
// and, with more than one worker, watches for cases running long.
//
// A signal (see signal_guard.h) stops the run: the calling thread reports
// a crashed case as failed, takes no further result, and returns the
// signal at once, leaving the workers to the end of the process.
#pragma once

#include <optional>
#include <span>

#include "config/slices.h"
#include "os/signal_guard.h"
#include "plan/selection.h"
#include "report/run_session.h"

namespace kiv::harness::detail {

std::optional<CaughtSignal> run_in_threads(std::span<const PlannedCase> plan,
                                           const ExecutionSettings& settings, RunSession& session,
                                           const SignalGuard& guard);

}  // namespace kiv::harness::detail
