// Whether a descriptor of the harness still refers to the file it opened: a
// case in thread mode shares the descriptor table, may close any descriptor,
// and the next file it opens may get the same number. The harness then must
// not write, truncate or close through it.
#pragma once

#include <sys/types.h>

namespace kiv::harness::detail {

class FileIdentity {
 public:
  FileIdentity() = default;
  // The file open as `descriptor` now; unknown if fstat fails.
  static FileIdentity of(int descriptor);
  // Whether `descriptor` is open on that same file.
  bool matches(int descriptor) const;

 private:
  bool known_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace kiv::harness::detail
