// A path whose folder is held open from the start of a run, so that what a
// case does to the process (chdir, a renamed parent) cannot move a report
// that is written, replaced or removed later.
#pragma once

#include <string>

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
  // A descriptor of the folder, for the *at() calls, and the name in it.
  int folder() const { return folder_; }
  const std::string& name() const { return name_; }

 private:
  int folder_ = -1;
  std::string name_;
};

}  // namespace kiv::harness::detail
