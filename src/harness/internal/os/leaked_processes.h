// What a case left running in the process it ran in: its children and
// their descendants (the process is their subreaper, so a daemonised
// grandchild comes back to it), and anything in the process's group. Found
// with one waitpid when nothing is left; only then is /proc read.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace kiv::harness::detail {

struct LeakedProcess {
  pid_t pid = 0;
  std::string name;  // its command name, as /proc gives it (any bytes)
};

// Makes this process the subreaper of everything it starts from now on,
// and has it search for leaks.
void become_subreaper();

// After a suite set-up: what runs now (and what it starts) is the
// fixture's, for the cases after it, and not a leak. Nothing in a process
// that does not search for leaks (thread mode).
void spare_running_processes();

// Reaps the children that ended; kills (SIGKILL) and reaps those still
// running, with every descendant and member of this process's group but
// the spared ones, and returns them by pid. Empty when nothing was left
// running.
std::vector<LeakedProcess> end_leaked_processes();

// "PID:SIZE:NAME" each, and back (an entry that does not read so ends
// the list).
std::string encode_leaked_processes(const std::vector<LeakedProcess>& processes);
std::vector<LeakedProcess> decode_leaked_processes(std::string_view text);

}  // namespace kiv::harness::detail
