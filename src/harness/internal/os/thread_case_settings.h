// Thread mode runs every case in the one process, so what a case changes
// there stays for the next case and for the harness itself: a crash signal
// left blocked or reset to its default loses the report of the next crash,
// a file size limit ends the harness at its next write, a CPU limit ends it
// later. After each case that changed a signal action, a signal mask or a
// resource limit (setting_changes.h tells at the cost of a load), the
// thread that ran it puts back its own mask, the actions the SignalGuard
// installed (and SIGPIPE's and SIGXFSZ's, see broken_pipe.h and
// file_size_signal.h), and the limits of the start of the run. What a case
// changed on a thread it started and left running stays on that thread.
//
// (case_signals.h is the process modes' counterpart, before each case of a
// worker.)
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <optional>

#include "os/setting_changes.h"

namespace kiv::harness::detail {

class ThreadCaseSettings {
 public:
  // Takes the process's resource limits as they are now; one for a run.
  ThreadCaseSettings();

  // Where one thread that runs cases stands: its mask when it began, and
  // the changes counted when it last looked.
  struct Thread {
    sigset_t mask;
    std::optional<std::uint64_t> seen;
  };
  // For the calling thread, before its first case.
  Thread this_thread() const;

  // After a case on the calling thread: puts back what differs, when
  // anything was changed since the thread last looked (or when changes are
  // not counted). A limit whose hard value was lowered below the start's
  // cannot be raised again without the privilege to: its soft value goes
  // as near the start's as the new hard value allows.
  void restore(Thread& thread) const {
    const std::optional<std::uint64_t> changes = setting_changes();
    if (!changes || thread.seen != changes) put_back(thread, changes);
  }

 private:
  void put_back(Thread& thread, std::optional<std::uint64_t> changes) const;

  struct rlimit limits_[RLIM_NLIMITS] {};
  bool known_[RLIM_NLIMITS]{};
};

}  // namespace kiv::harness::detail
