// Process mode: each case runs in a child process forked from the calling
// thread, up to `settings.threads` at a time, so that a case that crashes or exits
// ends alone. With capture on, the child's standard output and standard
// error descriptors both point at one memory file, which catches C stdio,
// write(2) and the C++ streams alike, in the order they were written. The
// child reports its verdict through a pipe; a child that ends without one
// is reported as failed with its signal or exit status.
#pragma once

#include <span>

#include "command_line/settings.h"
#include "run/run_session.h"
#include "run/selection.h"

namespace harness {

void run_in_processes(std::span<const PlannedCase> plan, const Settings& settings,
                      RunSession& session);

}  // namespace harness
