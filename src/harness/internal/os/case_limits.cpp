#include "os/case_limits.h"

namespace kiv::harness::detail {

CaseLimits::CaseLimits() {
  for (int resource = 0; resource < count; ++resource) {
    known_[resource] = getrlimit(resource, &taken_[resource]) == 0;
  }
}

// A system call a limit: about as much as the rest of the worker's own
// work between two trivial cases. None of the kernel's views of a process
// tells of all its limits at once for less (/proc/self/limits costs more
// to read than the calls).
bool CaseLimits::restore() {
  bool restored = true;
  for (int resource = 0; resource < count; ++resource) {
    if (!known_[resource]) continue;
    rlimit now{};
    if (getrlimit(resource, &now) != 0) continue;
    const rlimit& taken = taken_[resource];
    if (now.rlim_cur == taken.rlim_cur && now.rlim_max == taken.rlim_max) continue;
    if (setrlimit(resource, &taken) != 0) restored = false;
  }
  return restored;
}

}  // namespace kiv::harness::detail
