// Running a call in a child process of its own: to see what it writes to
// the standard descriptors, or to check that it ends its process.
//
//   const kiv::harness::ChildResult child =
//       kiv::harness::run_in_child([&] { return error.print(); });
//   kiv::harness::require_eq(child.exit_status, 0);
//   kiv::harness::require_eq(child.out, "help text\n");
//
// Where the call runs:
//
// - When the calling thread is the only thread of the process (a case in
//   the process modes, a single-threaded program), or outside any case,
//   the child is a fork of the process: it sees the case's values as they
//   are at the call.
// - When other threads run (thread mode: the harness's own threads, other
//   cases, threads the case started), a fork would copy this thread alone,
//   with every lock the others held at that moment (the allocator's, a
//   sanitizer's), which nothing in the child would ever release, and the
//   child could block for good. So the call runs in a fresh process of the
//   test program instead: the program is started again with its command
//   line (the call's standard output and error captured as below), and
//   kiv::harness::run, seeing that it was started for this, runs that one case
//   alone, up to the call, which then runs as in a fork and never returns
//   into the case. Hence: the program's code before kiv::harness::run runs again
//   (static initialisers, main's own code before it calls run); the case's
//   values before the call are computed again, not copied; what earlier or
//   other cases changed in the process is not there; and the case's calls
//   in a child before this one run again, each in a child of the fresh
//   process. A case must therefore do the same things each time it runs,
//   up to each of its calls in a child: the calls are found by their
//   count, and one the fresh process never reaches (the case takes another
//   path there, or ends first) fails with "the call was run in a fresh
//   process of the test program, but there the case did not reach it" and
//   why (ChildResult::not_reached). The call's time includes starting the
//   program again, and a case with many calls in a child pays for the
//   earlier ones again at each.
//
// Either way the child's standard output and standard error (C stdio,
// write(2), and std::cout, std::cerr and std::clog, whatever capture does
// in the parent) go to ChildResult::out and ::err: only what the call
// wrote. A call returning void exits with 0, one returning int with that
// status. An exception leaving the call, or a failed check in it, exits
// with status 125. The child writes no core file, and dies with the thread
// that waits for it. A child still running two minutes after it started (a
// fresh process's start and its run of the case count) is killed.
//
// Before it exits, the child tells the parent how the call ended through
// shared memory that nothing the call writes can reach: ChildResult::ending
// and ::ending_description. A call that never came back (a signal, exit,
// _exit, quick_exit, exec) leaves them at CallEnding::ended_process.
//
// require_death and check_death (death_checks.h) run their call this way
// too.
//
// This header brings <chrono>, <optional> and <string>; the front door,
// kiv/harness.h, leaves it out: include it where a case calls
// run_in_child.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "kiv/harness/death_checks.h"
#include "kiv/harness/failure.h"
#include "kiv/harness/source_location.h"

namespace kiv::harness {

// How the call run in the child ended.
enum class CallEnding {
  ended_process,  // it never came back: a signal, exit, _exit, quick_exit, exec
  returned,
  threw,
  check_failed,  // a stopping or a continuing check failed in it
};

struct ChildResult {
  std::optional<int> exit_status;  // when the child exited
  std::optional<int> signal;       // when a signal ended it
  std::string out;
  std::string err;
  CallEnding ending = CallEnding::ended_process;
  // Unless the call ended its process, what it did, to follow "but ":
  // "it returned normally", "it threw std::out_of_range: \"bad index\"", or
  // "a check failed in the child at FILE:LINE:COL:" and its message, for
  // each failed check.
  std::string ending_description;
  // The deadline the child outlived, when it was killed for it (`signal` is
  // SIGKILL): a fork may have been blocked for good on a lock that another
  // thread held when it forked.
  std::optional<std::chrono::milliseconds> killed_at_deadline;
  // No child could be started (forking failed, or starting the test
  // program again): the reason, and the call did not run.
  std::optional<std::string> start_error;
  // The call was to run in a fresh process of the test program, which did
  // not get to it: why, such as "the case made 1 call in a child and
  // ended; this one is its 2nd". `out` and `err` then hold all that
  // process wrote.
  std::optional<std::string> not_reached;
};

namespace detail {

// How long a child may run before it is killed: generous, since a
// sanitizer's report at the end of a death can take seconds.
inline constexpr std::chrono::milliseconds child_deadline{120'000};
ChildResult run_in_child(ChildBody body, void* call,
                         std::chrono::milliseconds deadline = child_deadline);
void death(Severity severity, const ChildResult& child, std::string_view pattern,
           SourceLocation where);

}  // namespace detail

template <class Call>
ChildResult run_in_child(Call&& call) {
  using Stored = std::remove_reference_t<Call>;
  return detail::run_in_child(&detail::child_status<Stored>,
                              const_cast<void*>(static_cast<const void*>(&call)));
}

}  // namespace kiv::harness
