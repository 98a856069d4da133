// A write past the file size limit (RLIMIT_FSIZE) raises SIGXFSZ, whose
// default action ends the process; for the harness that is a write error
// to report (EFBIG), as a closed pipe is (broken_pipe.h).
#pragma once

namespace kiv::harness::detail {

// For the rest of the process, SIGXFSZ goes to a handler that does nothing,
// so that the write fails instead; unless it was ignored already. Unlike
// ignoring it, a handler is not passed on to a program a case starts.
void survive_file_size_limit();

// Thread mode, after a case that changed signal actions: the handler back.
void keep_surviving_file_size_limit();

// In a forked child: SIGXFSZ's action from before survive_file_size_limit.
void restore_file_size_signal();

}  // namespace kiv::harness::detail
