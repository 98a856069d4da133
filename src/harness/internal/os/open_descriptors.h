// The descriptors of a process above standard error: listing those open
// now, and closing all but a few in a forked child, so that a case's
// process holds none of the harness's (the saved standard output that a
// document goes to, report files, the scheduler's pipes and other
// children's files) while it keeps the test program's own.
#pragma once

#include <span>
#include <vector>

namespace kiv::harness::detail {

// The descriptors above standard error open now, in increasing order:
// from /proc/self/fd, or where that cannot be read by asking the kernel
// about each one below the limit on open files.
std::vector<int> open_descriptors_above_standard();

// Closes every descriptor above standard error but `kept` (in increasing
// order, each above standard error), with close_range where the kernel
// has it. Allocates nothing: for a child between fork and exec.
void close_descriptors_except(std::span<const int> kept);

}  // namespace kiv::harness::detail
