#include "os/child_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include "os/broken_pipe.h"
#include "os/file_size_signal.h"
#include "os/signal_guard_state.h"

namespace kiv::harness::detail {

void restore_signals_in_child() {
  GuardState& state = guard_state;
  for (int number = 1; number < NSIG; ++number) {
    if (state.replaced[number]) sigaction(number, &state.previous[number], nullptr);
  }
  restore_broken_pipes();
  restore_file_size_signal();
  pthread_sigmask(SIG_SETMASK, &state.mask_at_start, nullptr);
  if (state.wake_read >= 0) close(state.wake_read);
  if (state.wake_write >= 0) close(state.wake_write);
  // Those numbers are free in this process now, and a later call (a death
  // check in a case process) must not close what has taken them since.
  state.wake_read = state.wake_write = -1;
}

void adopt_start_signal_mask() {
  pthread_sigmask(SIG_SETMASK, nullptr, &guard_state.mask_at_start);
}

}  // namespace kiv::harness::detail
