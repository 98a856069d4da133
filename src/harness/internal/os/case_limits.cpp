#include "os/case_limits.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace kiv::harness::detail {
namespace {

// A limit as it is now. Where it can be had in full, through the system
// call that only reads this process's limits: prlimit64, which getrlimit
// makes, costs about twice as much in the kernel (it looks the process up
// and asks the security modules), and this is paid for every limit after
// every case.
bool read_limit(int resource, rlimit& limit) {
#if defined(SYS_getrlimit) && defined(__LP64__)
  static_assert(sizeof(rlim_t) == sizeof(unsigned long));
  return syscall(SYS_getrlimit, resource, &limit) == 0;
#else
  return getrlimit(resource, &limit) == 0;
#endif
}

}  // namespace

CaseLimits::CaseLimits() {
  for (int resource = 0; resource < count; ++resource) {
    known_[resource] = read_limit(resource, taken_[resource]);
  }
}

// No view the kernel gives of a process tells of all its limits for less
// than a system call a limit (/proc/self/limits costs more to read).
bool CaseLimits::restore() {
  bool restored = true;
  for (int resource = 0; resource < count; ++resource) {
    rlimit now{};
    if (!known_[resource] || !read_limit(resource, now)) continue;
    const rlimit& taken = taken_[resource];
    if (now.rlim_cur == taken.rlim_cur && now.rlim_max == taken.rlim_max) continue;
    if (setrlimit(resource, &taken) != 0) restored = false;
  }
  return restored;
}

}  // namespace kiv::harness::detail
