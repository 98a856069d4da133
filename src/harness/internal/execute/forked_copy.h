// A case that calls fork() copies the process that runs it; a copy that
// returns from the case comes back into the harness, where it would run
// the rest of the run a second time (every later case's side effects,
// result lines printed twice). So it ends as soon as the case returns.
//
// fork() marks the copy through an atfork handler, which costs nothing per
// case where asking for the process id after each case would be a system
// call. (A raw clone system call that returns into the harness is not
// noticed.)
#pragma once

#include "execute/case_execution.h"

namespace kiv::harness::detail {

// This process runs cases: fork() marks the copies it makes from now on,
// and this process itself is unmarked. Called where cases start: by a
// thread-mode run, by each process of the process modes.
void watch_for_forked_copies();

// Right after the case function returns, with what ended it: in a marked
// copy, ends the process at once, with status 1 after the failure's report
// on standard error when a failure ended the case there, else 0. A copy
// made in thread mode holds only the forking thread and the run's locks as
// the other threads held them, so it reads nothing shared: not even the
// continuing checks' failures of its case.
void end_if_forked_copy(const Execution& ended);

}  // namespace kiv::harness::detail
