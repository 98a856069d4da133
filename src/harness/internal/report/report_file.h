// A report file that a build system collects after the run.
#pragma once

#include <string>
#include <string_view>

namespace harness {

// Writes `contents` to `path` whole or not at all: into a new file beside
// it, which then replaces `path` by a rename, so that a reader never sees
// a part of it and a failure leaves what was there. Returns 0 or the errno
// of the failure; the file beside it is removed on failure.
int write_file_whole(const std::string& path, std::string_view contents);

}  // namespace harness
