// Checks that a call ends its process, in the stopping and the continuing
// (check_) form; see checks.h.
//
//   kiv::harness::require_death([&] { command.args(broken); }, "duplicate argument id");
//
// The call runs in a child process of its own, as run_in_child runs it:
// child_process.h says where (a fork, or a fresh process of the test
// program where other threads run) and what the child captures. The check
// passes when the call ends its process (by a signal, or by exiting with a
// status other than 0) and its standard error matches `pattern`, an
// ECMAScript regular expression searched anywhere in the text. A call that
// returns (whatever it returns), throws, or fails a check fails the check
// with what it did instead.
//
// run_in_child itself, and the ChildResult it returns, are in
// child_process.h, which brings <chrono> and <string>: include it where a
// case runs a call in a child to look at what it did.
#pragma once

#include <string_view>
#include <type_traits>

#include "kiv/harness/failure.h"
#include "kiv/harness/source_location.h"

namespace kiv::harness {

// Declared only, so that a call of run_in_child without its header stops
// at a line that names it.
struct ChildResult;  // defined in kiv/harness/child_process.h: include it for run_in_child
template <class Call>
ChildResult run_in_child(Call&& call);

namespace detail {

using ChildBody = int (*)(void* call);
// Runs the call as run_in_child does and checks its death, except in a
// fresh process started for a later call of the same case: there the
// check passes without running, since the case got past it in the process
// that started this one.
void death_check(Severity severity, ChildBody body, void* call, std::string_view pattern,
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
void require_death(Call&& call, std::string_view pattern,
                   SourceLocation where = SourceLocation::current()) {
  using Stored = std::remove_reference_t<Call>;
  detail::death_check(detail::Severity::stop, &detail::child_status<Stored>,
                      const_cast<void*>(static_cast<const void*>(&call)), pattern, where);
}
template <class Call>
void check_death(Call&& call, std::string_view pattern,
                 SourceLocation where = SourceLocation::current()) {
  using Stored = std::remove_reference_t<Call>;
  detail::death_check(detail::Severity::go_on, &detail::child_status<Stored>,
                      const_cast<void*>(static_cast<const void*>(&call)), pattern, where);
}

}  // namespace kiv::harness
