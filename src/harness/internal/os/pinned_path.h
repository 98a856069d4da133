// A path whose folder is held open from the start of a run, so that what a
// case does to the process (chdir, a renamed parent) cannot move a report
// that is written, replaced or removed later.
#pragma once

#include <string>

#include "os/file_identity.h"

namespace kiv::harness::detail {

class PinnedPath {
 public:
  PinnedPath() = default;
  PinnedPath(const PinnedPath&) = delete;
  PinnedPath& operator=(const PinnedPath&) = delete;
  ~PinnedPath();

  // Opens the folder of `path` (its text up to the last slash, or the
  // working directory). Returns 0 or the errno; a path that ends in a
  // folder (".", "..", a final slash) is EISDIR, or why it is not there.
  int pin(const std::string& path);

  bool pinned() const { return folder_ >= 0; }
  // Whether the folder's descriptor is still the one pin() opened (see
  // file_identity.h); the *at() calls are safe only then.
  bool intact() const { return identity_.matches(folder_); }
  // A descriptor of the folder, for the *at() calls, and the name in it.
  int folder() const { return folder_; }
  const std::string& name() const { return name_; }

 private:
  int folder_ = -1;
  FileIdentity identity_;
  std::string name_;
};

}  // namespace kiv::harness::detail
