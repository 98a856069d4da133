// Running a call in a child process of its own: to see what it writes to
// the standard descriptors, or to check that it ends its process.
//
//   const harness::ChildResult child = harness::run_in_child([&] { return error.print(); });
//   harness::expect_eq(child.exit_status, 0);
//   harness::expect_eq(child.out, "help text\n");
//
//   harness::expect_death([&] { command.args(broken); }, "duplicate argument id");
//
// The child is a fork of the case's process: it sees the case's values as
// they are at the call. Its standard output and standard error (C stdio,
// write(2), and std::cout, std::cerr and std::clog, whatever capture does
// in the parent) go to ChildResult::out and ::err. A call returning void
// exits with 0, one returning int with that status. An exception leaving
// the call, or a failed check in it, exits with status 125. The child
// writes no core file.
//
// Before it exits, the child tells the parent how the call ended through
// shared memory that nothing the call writes can reach: ChildResult::ending
// and ::ending_description. A call that never came back (a signal, exit,
// _exit, quick_exit, exec) leaves them at CallEnding::ended_process.
//
// expect_death passes when the call ends its process (by a signal, or by
// exiting with a status other than 0) and its standard error matches
// `pattern`, an ECMAScript regular expression searched anywhere in the
// text. A call that returns (whatever it returns), throws, or fails a check
// fails the check with what it did instead. It comes in the stopping and the
// continuing (soft_) form; see checks.h.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "kiv/harness/diagnostic.h"
#include "kiv/harness/failure.h"
#include "kiv/harness/source_location.h"

namespace harness {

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
  // SIGKILL): it may have been blocked for good on a lock that another
  // thread held when it forked.
  std::optional<std::chrono::milliseconds> killed_at_deadline;
  // Forking failed: the reason, and no child ran.
  std::optional<std::string> start_error;
};

namespace detail {

using ChildBody = int (*)(void* call);
// How long a child may run before it is killed: generous, since a
// sanitizer's report at the end of a death can take seconds.
inline constexpr std::chrono::milliseconds child_deadline{120'000};
ChildResult run_in_child(ChildBody body, void* call,
                         std::chrono::milliseconds deadline = child_deadline);
void death(Severity severity, const ChildResult& child, std::string_view pattern,
           SourceLocation where);

template <class Call>
int child_status(void* erased) {
  Call& call = *static_cast<Call*>(erased);
  if constexpr (std::is_void_v<std::invoke_result_t<Call&>>) {
    call();
    return 0;
  } else {
    return static_cast<int>(call());
  }
}

}  // namespace detail

template <class Call>
ChildResult run_in_child(Call&& call) {
  using Stored = std::remove_reference_t<Call>;
  return detail::run_in_child(&detail::child_status<Stored>,
                              const_cast<void*>(static_cast<const void*>(&call)));
}

template <class Call>
void expect_death(Call&& call, std::string_view pattern,
                  SourceLocation where = SourceLocation::current()) {
  detail::death(detail::Severity::stop, run_in_child(std::forward<Call>(call)), pattern, where);
}
template <class Call>
void soft_expect_death(Call&& call, std::string_view pattern,
                       SourceLocation where = SourceLocation::current()) {
  detail::death(detail::Severity::go_on, run_in_child(std::forward<Call>(call)), pattern, where);
}

}  // namespace harness
