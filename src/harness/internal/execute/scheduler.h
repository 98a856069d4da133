// One scheduler for every mode. It runs the planned cases on the executor
// the isolation asks for (executor.h): threads of this process, worker
// processes, or a process per case, falling back to a process per case
// where worker processes cannot share memory. Slots start one at first and
// all once the cases have run for a millisecond; deadlines, the
// long-running line, --fail-fast and signals are watched here, for every
// mode alike, and every result reaches the session through here.
//
// A signal (os/signal_guard.h) stops the run: the scheduler takes no
// further result and returns the signal at once. What may still run then
// (a case's thread) is left to the end of the process.
#pragma once

#include <optional>
#include <span>

#include "config/slices.h"
#include "os/signal_guard.h"
#include "plan/selection.h"
#include "report/run_session.h"

namespace kiv::harness::detail {

std::optional<CaughtSignal> run_cases(std::span<const PlannedCase> plan,
                                      const ExecutionSettings& settings, RunSession& session,
                                      const SignalGuard& guard);

}  // namespace kiv::harness::detail
