// The empty files by which a build system learns what the test program did:
// that it knows the shard protocol, and whether it ended normally.
#pragma once

#include <sys/types.h>

#include <string>

#include "os/pinned_path.h"

namespace kiv::harness::detail {

// Creates `path`, or updates its modification time. Returns 0 or the errno.
int touch_file(const std::string& path);

// Creates `path` (empty) at the start of a run; remove() takes it away when
// the run ends normally, so that a process that dies inside a case leaves
// it behind. Only a file it created is removed: one already at `path` is
// another's and stays as it is.
class PrematureExitMarker {
 public:
  // Returns 0 (also when something is already at `path`) or the errno of
  // the failure to create it.
  int create(const std::string& path);
  // Removes the file create() made, if it is still there. Returns 0 or the
  // errno of the failure.
  int remove();

 private:
  PinnedPath path_;
  bool made_ = false;
  // The file created, so that another put in its place stays.
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace kiv::harness::detail
