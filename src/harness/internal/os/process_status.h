// /proc/self/status, the kernel's account of this process: its id, how
// many threads it has, its signal dispositions and mask. One read gives
// them all.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kiv::harness::detail {

// /proc/self/status opened close-on-exec, never on 0, 1 or 2 (which a case
// may take as its own); -1 when it cannot be opened.
int open_process_status();

// The start of the file, as far as `buffer` holds it, read from offset 0
// (so a descriptor kept open can be read again); nothing when it cannot be
// read. The lines of ids, threads and signals come before the long lists
// (CPUs, memory nodes) and fit in a few kilobytes.
std::optional<std::string_view> read_process_status(int descriptor, std::span<char> buffer);

// The text after "NAME:\t" on a line of its own, up to the line's end;
// nothing when there is no such line.
std::optional<std::string_view> status_field(std::string_view status, std::string_view name);

// A field that holds a decimal number ("Pid", "Threads").
std::optional<long> status_number(std::string_view status, std::string_view name);

// How many threads the process has now; nothing when /proc cannot say.
std::optional<long> thread_count();

}  // namespace kiv::harness::detail
