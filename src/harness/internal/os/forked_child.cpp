#include "os/forked_child.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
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

bool send_through_pidfd(int pidfd, int number) {
#ifdef SYS_pidfd_send_signal
  return pidfd >= 0 && syscall(SYS_pidfd_send_signal, pidfd, number, nullptr, 0) == 0;
#else
  (void)pidfd;
  (void)number;
  return false;
#endif
}

// The wait status waitpid would have given for what waitid found.
int wait_status_of(const siginfo_t& info) {
  switch (info.si_code) {
    case CLD_EXITED:
      return (info.si_status & 0xff) << 8;
    case CLD_DUMPED:
      return (info.si_status & 0x7f) | 0x80;
    default:
      return info.si_status & 0x7f;
  }
}

}  // namespace

void ForkedChild::adopt(pid_t pid, Group group) {
  if (group == Group::own) setpgid(pid, pid);  // as the child does: whichever runs first
  group_ = group;
  pid_ = pid;
  pidfd_ = open_pidfd(pid);
}

ForkedChild::Change ForkedChild::poll(bool stops) {
  // Looked at without reaping: until it is reaped, the child's id is
  // still its own and its group's, so that killing the group can reach no
  // stranger's.
  siginfo_t info{};
  const int options = WEXITED | WNOHANG | WNOWAIT | (stops ? WSTOPPED : 0);
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, options) != 0) {
    if (errno == EINTR) return {};
    return {Change::Kind::ended, 0, std::nullopt};  // not ours to wait for any more
  }
  if (info.si_pid == 0) return {};
  if (info.si_code == CLD_STOPPED || info.si_code == CLD_TRAPPED) {
    return {Change::Kind::stopped, info.si_status, {}};
  }
  if (group_ == Group::own) ::kill(-pid_, SIGKILL);
  int status = 0;
  pid_t got = 0;
  while ((got = waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  return {Change::Kind::ended, 0, got == pid_ ? status : wait_status_of(info)};
}

void ForkedChild::kill() const {
  if (!alive()) return;
  if (!send_through_pidfd(pidfd_, SIGKILL)) ::kill(pid_, SIGKILL);
  if (group_ == Group::own) ::kill(-pid_, SIGKILL);
}

ForkedChild::Change ForkedChild::wait_until(std::chrono::steady_clock::time_point deadline) {
  if (!alive()) return {Change::Kind::ended, 0, std::nullopt};
  for (;;) {
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_ || (got < 0 && errno != EINTR)) {
      // An error: it is not ours to wait for any more.
      const Change ended{Change::Kind::ended, 0,
                         got == pid_ ? std::optional<int>(status) : std::nullopt};
      forget();
      return ended;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    if (pidfd_ >= 0) {
      pollfd ended{pidfd_, POLLIN, 0};
      ::poll(&ended, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 100)));
    } else {
      const timespec pause{0, 1'000'000};
      nanosleep(&pause, nullptr);
    }
  }
}

bool ForkedChild::reap_by(std::chrono::steady_clock::time_point deadline) {
  const bool reaped = wait_until(deadline).kind == Change::Kind::ended;
  forget();
  return reaped;
}

void ForkedChild::forget() {
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
  pid_ = -1;
}

}  // namespace kiv::harness::detail
