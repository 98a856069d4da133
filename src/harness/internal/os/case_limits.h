// The resource limits each case of a worker starts from: those of the
// worker's start, which a case may change (a smaller file size, a CPU
// time limit, fewer open files) in the process the next case inherits.
//
// After each case the worker reads every limit and puts back those that
// differ. One that cannot be put back (a hard limit lowered, without the
// privilege to raise it again) makes the worker unfit for another case:
// it ends, and a fresh one from the scheduler takes its place.
//
// Reading them is a system call a limit, 16, about 2 us a case: nothing
// the kernel offers tells of all of a process's limits, or of a change to
// any, for less, and catching the calls that change them would miss a
// raw system call.
#pragma once

#include <sys/resource.h>

namespace kiv::harness::detail {

class CaseLimits {
 public:
  // Takes every limit as it is now.
  CaseLimits();

  // Puts back every limit that differs from what was taken; false when
  // one could not be put back.
  bool restore();

 private:
  static constexpr int count = RLIM_NLIMITS;
  rlimit taken_[count]{};
  bool known_[count]{};
};

}  // namespace kiv::harness::detail
