// Anonymous files, where a child process's output is captured: the
// process writes through its descriptors, the harness reads it back.
#pragma once

#include <cstdint>
#include <string>

namespace kiv::harness::detail {

// A new memory file, close-on-exec, on a descriptor above the standard
// ones (so a closed 0, 1 or 2 is never taken); -1 with errno set.
int open_memory_file(const char* name);

// The same for output that may grow without end: an unnamed file in
// $TMPDIR (or /tmp), so that a case printing in a loop fills a disk rather
// than the memory the run needs; a memory file where none can be made.
int open_scratch_file(const char* name);

// Bytes [begin, end) of the file, as far as it holds them.
std::string read_file_range(int descriptor, std::uint64_t begin, std::uint64_t end);

}  // namespace kiv::harness::detail
