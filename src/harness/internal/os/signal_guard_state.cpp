#include "os/signal_guard_state.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace kiv::harness::detail {

GuardState guard_state;

pid_t this_thread_id() {
  return static_cast<pid_t>(syscall(SYS_gettid));
}

void wake_owner() {
  const int saved = errno;
  const char byte = '!';
  [[maybe_unused]] const ssize_t written = write(guard_state.wake_write, &byte, 1);
  errno = saved;
}

void wait_for(const std::atomic<bool>& done, int seconds) {
  for (int step = 0; step < seconds * 100 && !done.load(); ++step) poll(nullptr, 0, 10);
}

void install(int number, struct sigaction action) {
  sigemptyset(&action.sa_mask);
  if (sigaction(number, &action, &guard_state.previous[number]) == 0) {
    guard_state.installed[number] = action;
    guard_state.replaced[number] = true;
  }
}

}  // namespace kiv::harness::detail
