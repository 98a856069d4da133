// The signal settings a child of the run starts from: those the process had
// before the harness changed them (SignalGuard, ignore_broken_pipes,
// survive_file_size_limit), so that a death check's statement or a case's
// process dies as it would in a program of its own.
//
// (case_signals.h is the other direction: what a worker puts back after
// each of its cases changed the settings.)
#pragma once

namespace kiv::harness::detail {

// In a forked child, first thing: the actions and the signal mask the
// process had before the harness changed them, and no wake pipe. It
// neither allocates nor locks, so it may run between fork and exec.
void restore_signals_in_child();

// In a fresh process of the test program, first thing: the mask it starts
// with is the run's, which its parent put back before it started the
// program, and restore_signals_in_child puts that back.
void adopt_start_signal_mask();

}  // namespace kiv::harness::detail
