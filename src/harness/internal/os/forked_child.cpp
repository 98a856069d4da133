#include "os/forked_child.h"

#include <sys/syscall.h>
#include <sys/wait.h>

#include <csignal>

namespace kiv::harness::detail {
namespace {

// Readable when the process ends; -1 where the kernel has none.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

void ForkedChild::adopt(pid_t pid) {
  setpgid(pid, pid);  // as the child does: whichever runs first
  pid_ = pid;
  pidfd_ = open_pidfd(pid);
}

ForkedChild::Change ForkedChild::poll(bool stops) {
  int status = 0;
  const pid_t got = waitpid(pid_, &status, WNOHANG | (stops ? WUNTRACED : 0));
  if (got == 0 || (got < 0 && errno == EINTR)) return {};
  if (got > 0 && WIFSTOPPED(status)) return {Change::Kind::stopped, WSTOPSIG(status), {}};
  return {Change::Kind::ended, 0, got > 0 ? std::optional<int>{status} : std::nullopt};
}

void ForkedChild::kill_group() const {
  if (alive()) kill(-pid_, SIGKILL);
}

void ForkedChild::end() {
  if (!alive()) return;
  kill(-pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  forget();
}

void ForkedChild::forget() {
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
  pid_ = -1;
}

}  // namespace kiv::harness::detail
