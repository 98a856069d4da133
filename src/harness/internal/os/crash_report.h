// A thread-mode case that crashes or calls exit() or quick_exit() takes the
// whole process with it. The handlers here note which case it was and wake
// the run's thread, then wait while that thread writes the report of what
// finished; when no report comes in time, the dying thread writes a last
// line of its own. SignalGuard arms them, and asks is_crash which signal
// numbers they claim.
#pragma once

#include <string_view>

namespace kiv::harness::detail {

// The name of the case the calling thread runs (nullptr: none), which a
// crash names; it must outlive the run, as a registered case's does. A
// pointer, which a handler reads whole.
void set_running_case(const std::string_view* name);

// Installs the handlers of the fatal signals and registers those of exit()
// and quick_exit() (once for the process); they act while the guard is
// armed.
void catch_crashes_and_exits();

// Whether `number` is one of the fatal signals caught as a crash.
bool is_crash(int number);

}  // namespace kiv::harness::detail
