// A closed pipe is a write error for the harness to report, not a death by
// SIGPIPE.
#pragma once

namespace kiv::harness::detail {

// Ignores SIGPIPE for the rest of the process.
void ignore_broken_pipes();

// Thread mode, after a case that changed signal actions: SIGPIPE ignored
// again.
void keep_ignoring_broken_pipes();

// In a forked child: SIGPIPE's action from before ignore_broken_pipes, so
// that what the child runs meets a closed pipe as any program does.
void restore_broken_pipes();

}  // namespace kiv::harness::detail
