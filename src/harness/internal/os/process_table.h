// The processes of the system as /proc tells them: what the harness reads
// to find the processes a case left running.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiv::harness::detail {

struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  char state = '?';
  // When it started, in clock ticks since boot.
  std::uint64_t started = 0;
  std::string name;  // its command name (any bytes)

  // A zombie has ended; only its parent's wait is left.
  bool running() const { return state != 'Z' && state != 'X'; }
};

// One process, unless it has gone.
std::optional<ProcessEntry> process_entry(pid_t pid);

// Every process /proc shows; those that end while it is read are left out.
std::vector<ProcessEntry> every_process();

// The pids of `root`'s descendants among `entries`.
std::vector<pid_t> descendants_of(pid_t root, const std::vector<ProcessEntry>& entries);

// Now, by the clock /proc gives start times by.
std::uint64_t ticks_since_boot();

}  // namespace kiv::harness::detail
