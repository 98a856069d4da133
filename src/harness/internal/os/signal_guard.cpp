#include "os/signal_guard.h"

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "os/crash_report.h"
#include "os/signal_guard_state.h"

namespace kiv::harness::detail {
namespace {

constexpr int interrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// How long the report of an interrupted run may take before a repeated
// interrupt ends the process without it: a report held up that long is
// stuck (a console that takes no more output), and a user who asks again
// wants the process gone.
constexpr std::int64_t report_patience_ns = 10'000'000'000;

std::int64_t steady_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void on_interrupt(int number) {
  GuardState& state = guard_state;
  int expected = 0;
  if (state.caught_number.compare_exchange_strong(expected, number)) {
    state.interrupted_at_ns = steady_ns();
    wake_owner();
    return;
  }
  // The run is ending already: a build system or `timeout` sends the
  // signal to the process and then to its group, so it comes twice, and
  // the report of the first must not be lost to the second. Only a report
  // stuck for long gives way.
  const std::int64_t since = state.interrupted_at_ns.load();
  if (since == 0 || steady_ns() - since < report_patience_ns) return;
  sigaction(number, &state.previous[number], nullptr);
  raise(number);
}

}  // namespace

SignalGuard::SignalGuard(bool catch_crashes, int exit_failure_status,
                         std::string_view isolating_setting)
    : catch_crashes_(catch_crashes), thread_(this_thread_id()) {
  GuardState& state = guard_state;
  // Thread mode's scheduler waits on no descriptor: a handler's byte would
  // have no reader there.
  int wake_pipe[2];
  if (!catch_crashes && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    state.wake_read = wake_pipe[0];
    state.wake_write = wake_pipe[1];
  }
  state.owner_process = getpid();
  state.owner_thread = thread_;
  state.catches_exits = catch_crashes;
  state.exit_failure_status = exit_failure_status;
  state.isolating_setting = isolating_setting;
  state.caught_number = 0;
  state.interrupted_at_ns = 0;
  state.details_ready = false;
  state.crashed_case = nullptr;
  state.report_written = false;
  pthread_sigmask(SIG_SETMASK, nullptr, &state.mask_at_start);
  for (const int number : interrupts) {
    struct sigaction before {};
    // A signal ignored at start stays ignored, as a shell that starts a
    // program in the background expects.
    if (sigaction(number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = &on_interrupt;
    // A repeat that lands while the report is written must not cut its
    // writes short.
    action.sa_flags = SA_RESTART;
    install(number, action);
  }
  if (catch_crashes) catch_crashes_and_exits();
  state.armed = true;
}

SignalGuard::~SignalGuard() {
  GuardState& state = guard_state;
  state.armed = false;
  for (int number = 1; number < NSIG; ++number) {
    if (!state.replaced[number]) continue;
    sigaction(number, &state.previous[number], nullptr);
    state.replaced[number] = false;
  }
  if (state.wake_read >= 0) close(state.wake_read);
  if (state.wake_write >= 0) close(state.wake_write);
  state.wake_read = state.wake_write = -1;
}

void SignalGuard::watched_from_another_thread(bool watched) const {
  guard_state.owner_thread.store(watched ? 0 : thread_);
}

int SignalGuard::wake_descriptor() const {
  return guard_state.wake_read;
}

std::optional<CaughtSignal> SignalGuard::caught() const {
  const GuardState& state = guard_state;
  const int number = state.caught_number.load();
  if (number == 0) return std::nullopt;
  // A crash or an exit notes its case after claiming the number: wait for
  // it (the handler does so at once).
  const bool exited = number == exit_claim;
  const bool crash = is_crash(number);
  while ((crash || exited) && !state.details_ready.load()) {
  }
  CaughtSignal caught;
  if (const std::string_view* name = state.crashed_case.load()) caught.case_name = *name;
  if (exited) {
    caught.exit = true;
    if (state.exit_status_known) caught.exit_status = state.exit_status;
  } else {
    caught.number = number;
    caught.crash = crash;
  }
  return caught;
}

void SignalGuard::end_process(const CaughtSignal& caught) const {
  GuardState& state = guard_state;
  state.report_written = true;
  // The exiting thread waits in its handler, and a case past its deadline
  // cannot be stopped: the process ends here.
  if (caught.exit || caught.timeout) std::_Exit(state.exit_failure_status);
  if (caught.crash) {
    // The crashed thread lets its signal go on now; give it the time.
    const std::atomic<bool> never{false};
    wait_for(never, 10);
  }
  struct sigaction original {};
  if (state.replaced[caught.number]) original = state.previous[caught.number];
  if (original.sa_handler == SIG_IGN || caught.crash) {
    original = {};
    original.sa_handler = SIG_DFL;
  }
  sigaction(caught.number, &original, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, caught.number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(caught.number);
  std::_Exit(128 + caught.number);
}

}  // namespace kiv::harness::detail
