#include "os/setting_changes.h"

namespace kiv::harness::detail {

std::atomic<std::uint64_t> counted_setting_changes{0};

}  // namespace kiv::harness::detail

#ifdef KIV_HARNESS_STANDS_IN

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

// The C library's own entry points behind the names stood in for: exported
// by the shared library and defined by the static one alike.
extern "C" int __sigaction(int number, const struct sigaction* action, struct sigaction* before);
extern "C" __sighandler_t bsd_signal(int number, __sighandler_t handler);

namespace kiv::harness::detail {
namespace {

void count() {
  counted_setting_changes.fetch_add(1, std::memory_order_relaxed);
}

// Blocks a mask for the calling thread as the C library does: never its
// own two signals (the first two real-time numbers, which its sigdelset
// refuses to name), and the result is an error number.
int change_mask(int how, const sigset_t* mask, sigset_t* before) {
  sigset_t allowed;
  if (mask != nullptr) {
    std::memcpy(&allowed, mask, sizeof allowed);
    unsigned long first_word = 0;  // signals 1 to 64, bit N-1 for signal N
    std::memcpy(&first_word, &allowed, sizeof first_word);
    first_word &= ~((1UL << 31) | (1UL << 32));
    std::memcpy(&allowed, &first_word, sizeof first_word);
  }
  const long result =
      syscall(SYS_rt_sigprocmask, how, mask != nullptr ? &allowed : nullptr, before, NSIG / 8);
  return result == 0 ? 0 : errno;
}

}  // namespace

}  // namespace kiv::harness::detail

namespace detail = kiv::harness::detail;

static_assert(sizeof(sigset_t) >= sizeof(unsigned long) && sizeof(unsigned long) == 8);

extern "C" int sigaction(int number, const struct sigaction* action,
                         struct sigaction* before) noexcept {
  if (action != nullptr) detail::count();
  return __sigaction(number, action, before);
}

extern "C" __sighandler_t signal(int number, __sighandler_t handler) noexcept {
  detail::count();
  return bsd_signal(number, handler);
}

extern "C" int pthread_sigmask(int how, const sigset_t* mask, sigset_t* before) noexcept {
  if (mask != nullptr) detail::count();
  return detail::change_mask(how, mask, before);
}

extern "C" int sigprocmask(int how, const sigset_t* mask, sigset_t* before) noexcept {
  if (mask != nullptr) detail::count();
  const int error = detail::change_mask(how, mask, before);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

extern "C" int setrlimit(__rlimit_resource_t resource, const struct rlimit* limit) noexcept {
  detail::count();
  return static_cast<int>(syscall(SYS_prlimit64, 0, resource, limit, nullptr));
}

extern "C" int setrlimit64(__rlimit_resource_t resource, const struct rlimit64* limit) noexcept {
  detail::count();
  return static_cast<int>(syscall(SYS_prlimit64, 0, resource, limit, nullptr));
}

#endif
