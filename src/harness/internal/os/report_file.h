// A report file that a build system collects after the run.
#pragma once

#include <string>
#include <string_view>

namespace kiv::harness::detail {

// Writes `contents` to `path`. Returns 0 or the errno of the failure.
//
// A regular file, or nothing, at `path` is written whole or not at all:
// into a new file beside it (`PATH.tmp-PID-N`), which then replaces `path`
// by a rename, so that a reader never sees a part of it and a failure
// leaves what was there; the file beside it is removed on failure, and
// those that killed runs left beside `path` are removed first. A link is
// replaced, never written through. Where `path` leads to a device or a
// FIFO, `contents` is written into it in place; a FIFO without a reader
// and a socket are ENXIO, a directory EISDIR.
int write_file_whole(const std::string& path, std::string_view contents);

}  // namespace kiv::harness::detail
