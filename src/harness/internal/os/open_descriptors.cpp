#include "os/open_descriptors.h"

#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace kiv::harness::detail {
namespace {

constexpr int first_above_standard = STDERR_FILENO + 1;

// The limit on open files: no descriptor is at or above it (but one opened
// before the limit was lowered, which is left out).
unsigned descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > INT_MAX) {
    return INT_MAX;
  }
  return static_cast<unsigned>(limit.rlim_cur);
}

bool listed_from_proc(std::vector<int>& open) {
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return false;
  const int own = dirfd(directory);
  while (const dirent* entry = readdir(directory)) {
    char* end = nullptr;
    const long number = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;  // "." and ".."
    if (number >= first_above_standard && number != own && number <= INT_MAX) {
      open.push_back(static_cast<int>(number));
    }
  }
  closedir(directory);
  return true;
}

// poll() marks each closed descriptor it is given with POLLNVAL.
void listed_by_poll(std::vector<int>& open) {
  const unsigned limit = std::min<unsigned>(descriptor_limit(), 1U << 20);
  std::vector<pollfd> asked;
  for (unsigned first = first_above_standard; first < limit;) {
    const unsigned count = std::min(limit - first, 1024U);
    asked.assign(count, pollfd{});
    for (unsigned k = 0; k < count; ++k) asked[k].fd = static_cast<int>(first + k);
    if (poll(asked.data(), count, 0) < 0 && errno != EINTR) return;
    for (const pollfd& one : asked) {
      if ((one.revents & POLLNVAL) == 0) open.push_back(one.fd);
    }
    first += count;
  }
}

// Closes [first, last]; where the kernel lacks close_range, one by one up
// to the limit on open files.
void close_from_to(unsigned first, unsigned last) {
  if (first > last) return;
#ifdef SYS_close_range
  if (syscall(SYS_close_range, first, last, 0) == 0) return;
#endif
  const unsigned limit = descriptor_limit();
  if (limit == 0) return;
  last = std::min(last, limit - 1);
  for (unsigned descriptor = first; descriptor <= last && descriptor <= INT_MAX; ++descriptor) {
    close(static_cast<int>(descriptor));
  }
}

}  // namespace

std::vector<int> open_descriptors_above_standard() {
  std::vector<int> open;
  if (!listed_from_proc(open)) {
    open.clear();
    listed_by_poll(open);
  }
  std::sort(open.begin(), open.end());
  return open;
}

void close_descriptors_except(std::span<const int> kept) {
  unsigned first = first_above_standard;
  for (const int descriptor : kept) {
    const auto number = static_cast<unsigned>(descriptor);
    if (number < first) continue;
    if (number > first) close_from_to(first, number - 1);
    first = number + 1;
  }
  close_from_to(first, UINT_MAX);
}

}  // namespace kiv::harness::detail
