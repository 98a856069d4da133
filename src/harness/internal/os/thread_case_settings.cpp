#include "os/thread_case_settings.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>

#include "os/broken_pipe.h"
#include "os/file_size_signal.h"
#include "os/signal_guard_state.h"

namespace kiv::harness::detail {
namespace {

sigset_t mask_now() {
  sigset_t mask;
  sigemptyset(&mask);  // the calls below write only the kernel's part
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

bool same_action(const struct sigaction& now, const struct sigaction& installed) {
  constexpr auto meaningful =
      static_cast<unsigned>(SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER | SA_RESTART);
  return now.sa_handler == installed.sa_handler &&
         (static_cast<unsigned>(now.sa_flags) & meaningful) ==
             (static_cast<unsigned>(installed.sa_flags) & meaningful);
}

// The actions the guard installed, unless the run is ending: its handlers
// put the actions from before back on their way out, which must stay.
void restore_guard_actions() {
  const GuardState& state = guard_state;
  if (!state.armed.load() || state.caught_number.load() != 0) return;
  for (int number = 1; number < NSIG; ++number) {
    if (!state.replaced[number]) continue;
    struct sigaction now {};
    if (sigaction(number, nullptr, &now) == 0 && same_action(now, state.installed[number])) {
      continue;
    }
    sigaction(number, &state.installed[number], nullptr);
  }
  keep_ignoring_broken_pipes();
  keep_surviving_file_size_limit();
}

bool same_limit(const struct rlimit& left, const struct rlimit& right) {
  return left.rlim_cur == right.rlim_cur && left.rlim_max == right.rlim_max;
}

}  // namespace

ThreadCaseSettings::ThreadCaseSettings() {
  for (int resource = 0; resource < RLIM_NLIMITS; ++resource) {
    known_[resource] = getrlimit(resource, &limits_[resource]) == 0;
  }
}

ThreadCaseSettings::Thread ThreadCaseSettings::this_thread() const {
  return Thread{mask_now(), setting_changes()};
}

void ThreadCaseSettings::put_back(Thread& thread, std::optional<std::uint64_t> changes) const {
  // Counted before putting back, which is counted too: the next look finds
  // nothing to put back and settles.
  thread.seen = changes;
  // The actions before the mask, so that a signal a case left pending
  // meets the harness's action once it is let through.
  restore_guard_actions();
  const sigset_t mask = mask_now();
  if (std::memcmp(&mask, &thread.mask, sizeof mask) != 0) {
    pthread_sigmask(SIG_SETMASK, &thread.mask, nullptr);
  }
  for (int resource = 0; resource < RLIM_NLIMITS; ++resource) {
    struct rlimit now {};
    if (!known_[resource] || getrlimit(resource, &now) != 0 || same_limit(now, limits_[resource])) {
      continue;
    }
    if (setrlimit(resource, &limits_[resource]) == 0) continue;
    struct rlimit nearest = now;
    nearest.rlim_cur = std::min(limits_[resource].rlim_cur, now.rlim_max);
    setrlimit(resource, &nearest);
  }
}

}  // namespace kiv::harness::detail
