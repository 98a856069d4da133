// A forked child: a pidfd that becomes readable when it ends (where the
// kernel has them), reaping without blocking or by a deadline, and killing.
// The process modes keep their children in a process group of their own
// and kill the child itself as well as its group, so that whatever a case
// left running goes with it, and a case that moved its process to another
// group still ends; a death check's child stays in its parent's group.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

namespace kiv::harness::detail {

class ForkedChild {
 public:
  // The process group the child runs in: one of its own, or its parent's.
  enum class Group : unsigned char { own, parents };

  // Forks. The child, in `group`, runs `body`, which must not return; the
  // parent gets 0, or the errno of the failure.
  template <typename Body>
  int start(Body&& body, Group group = Group::own) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (group == Group::own) setpgid(0, 0);
      body();
      _exit(1);
    }
    if (pid < 0) return errno;
    adopt(pid, group);
    return 0;
  }

  bool alive() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Readable once the child has ended; -1 where the kernel has no pidfds.
  int pidfd() const { return pidfd_; }

  // What became of a live child since it was last asked, without waiting.
  struct Change {
    enum class Kind : unsigned char { none, stopped, ended } kind = Kind::none;
    int signal = 0;             // stopped: the signal that stopped it
    std::optional<int> status;  // ended: its wait status, when it could be had
  };
  // With `stops`, a child that a signal has stopped is reported too. An
  // ended child is reaped, and its group killed first, while its id still
  // names nobody else's.
  Change poll(bool stops);

  // SIGKILL to the child, wherever it went (through its pidfd where the
  // kernel has them), and to the process group of its own it was started
  // in.
  void kill() const;
  // Waits until `deadline` at most for the child to end, and reaps it
  // (its group is not killed first). `none` when it had not ended by
  // then: it is still this object's. Ended, it is forgotten.
  Change wait_until(std::chrono::steady_clock::time_point deadline);
  // Waits until `deadline` at most for a killed child to end, and reaps
  // it; false when it had not ended by then. Either way it is forgotten.
  bool reap_by(std::chrono::steady_clock::time_point deadline);
  // The child is gone, or left behind: its descriptor is closed.
  void forget();

 private:
  void adopt(pid_t pid, Group group);

  pid_t pid_ = -1;  // also its process group, when it has its own
  int pidfd_ = -1;
  Group group_ = Group::own;
};

}  // namespace kiv::harness::detail
