// The process modes. Worker mode (Isolation::workers) forks up to
// `settings.threads` worker processes that take cases from a shared queue
// and run them one after another; case mode (Isolation::cases) forks a
// fresh process for every case. Either way a child leaves each result in
// shared memory (case_mailbox.h), so a case that crashes, exits, hangs past
// its deadline or stops ends alone: the scheduler reports it with what
// happened and its captured output, kills the child's process group, and
// forks a replacement while cases remain.
//
// The scheduler is this thread alone and never blocks on a child: it sleeps
// in poll() on a descriptor per child process (a pidfd, readable when the
// process ends), the workers' wake-up counter and the signal guard's pipe,
// and reaps with WNOHANG. A case's end is the end of its run in a worker,
// or of its process in case mode.
#pragma once

#include <optional>
#include <span>

#include "config/slices.h"
#include "os/signal_guard.h"
#include "plan/selection.h"
#include "report/run_session.h"

namespace kiv::harness::detail {

// Returns the signal that stopped the run, after killing every child.
std::optional<CaughtSignal> run_in_processes(std::span<const PlannedCase> plan,
                                             const ExecutionSettings& settings, RunSession& session,
                                             const SignalGuard& guard);

}  // namespace kiv::harness::detail
