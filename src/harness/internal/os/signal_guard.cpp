#include "os/signal_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>

#include "kiv/text/quote.h"
#include "os/os_text.h"

namespace kiv::harness::detail {
namespace {

constexpr int interrupts[] = {SIGINT, SIGTERM};
constexpr int crashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Not a signal number: an exit() or quick_exit() claimed the run's end.
constexpr int exit_claim = -1;

// What the handlers and a forked child read: plain data and lock-free
// atomics only, set up before any handler is installed.
struct GuardState {
  std::atomic<bool> armed{false};
  bool catches_exits = false;
  int exit_failure_status = 1;
  int wake_read = -1;
  int wake_write = -1;
  pid_t owner_process = 0;  // a forked copy is not the run
  pid_t owner_thread = 0;   // the thread that waits for the note
  // The signal, or exit_claim, of whatever ended the run first.
  std::atomic<int> caught_number{0};
  // A crash or an exit has noted its case and status.
  std::atomic<bool> details_ready{false};
  std::atomic<const TestCase*> crashed_case{nullptr};
  int exit_status = 0;
  bool exit_status_known = false;
  std::atomic<bool> report_written{false};
  struct sigaction previous[NSIG] {};
  bool replaced[NSIG]{};
  sigset_t mask_at_start{};
};

GuardState state;
struct sigaction sigpipe_before {};
bool sigpipe_replaced = false;
thread_local const TestCase* running_case = nullptr;

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<const TestCase*>::is_always_lock_free);

pid_t this_thread_id() {
  return static_cast<pid_t>(syscall(SYS_gettid));
}

void wake() {
  const int saved = errno;
  const char byte = '!';
  [[maybe_unused]] const ssize_t written = write(state.wake_write, &byte, 1);
  errno = saved;
}

// Sleeps in steps of 10 ms until `done` or about `seconds` have passed.
void wait_for(const std::atomic<bool>& done, int seconds) {
  for (int step = 0; step < seconds * 100 && !done.load(); ++step) poll(nullptr, 0, 10);
}

// Puts the action from before the run back and lets the signal go on: a
// fault happens again when the handler returns, a sent signal is raised
// again (it stays pending until the handler returns).
void pass_on(int number, const siginfo_t* info) {
  sigaction(number, &state.previous[number], nullptr);
  if (info == nullptr || info->si_code <= 0 || number == SIGABRT) raise(number);
}

void append(char*& at, const char* end, const char* text) {
  while (*text != '\0' && at < end) *at++ = *text++;
}

void append_number(char*& at, const char* end, unsigned value) {
  char digits[12]{};
  int length = 0;
  for (; value != 0 || length == 0; value /= 10) {
    digits[length++] = static_cast<char>('0' + value % 10);
  }
  while (length > 0 && at < end) *at++ = digits[--length];
}

// What a crashed or exiting thread writes itself when the run's thread
// could not write the report: only calls that are safe in a handler.
// `event` is "signal 11", "exit with status 3" or "quick_exit".
void write_last_words(const char* event, std::optional<int> number, const TestCase* test) {
  static constexpr char tail[] =
      " ended the run before its report could be written; run with "
      "KIV_TEST_ISOLATION=process to fail only that case";
  static constexpr char cut_mark[] = "...";
  char line[512]{};
  char* at = line;
  const char* end = line + sizeof line - 1;
  append(at, end, "\nerror: ");
  append(at, end, event);
  if (number) append_number(at, end, static_cast<unsigned>(*number));
  if (test != nullptr) {
    append(at, end, " in the case `");
    // Escaped as every message escapes a name, into the line itself; a long
    // name is cut so that the rest of the line still fits.
    const std::ptrdiff_t keep = static_cast<std::ptrdiff_t>(sizeof tail + sizeof cut_mark);
    const std::size_t room = end - at > keep ? static_cast<std::size_t>(end - at - keep) : 0;
    const text::EscapedPart name = text::escape_into(std::span<char>(at, room), test->name, '`');
    at += name.written;
    if (name.consumed < test->name.size()) append(at, end, cut_mark);
    append(at, end, "`");
  }
  append(at, end, tail);
  *at++ = '\n';
  [[maybe_unused]] const ssize_t written =
      write(STDERR_FILENO, line, static_cast<std::size_t>(at - line));
}

void on_interrupt(int number) {
  int expected = 0;
  if (!state.caught_number.compare_exchange_strong(expected, number)) {
    // A second interrupt while the report is written: end at once.
    sigaction(number, &state.previous[number], nullptr);
    raise(number);
    return;
  }
  wake();
}

void on_crash(int number, siginfo_t* info, void* /*context*/) {
  const TestCase* test = running_case;
  // A fault of the harness's own waiting thread cannot wait for itself, and
  // one in a copy of the process that a case forked has no run to report.
  if (!state.armed.load() || this_thread_id() == state.owner_thread ||
      getpid() != state.owner_process) {
    pass_on(number, info);
    return;
  }
  int expected = 0;
  if (state.caught_number.compare_exchange_strong(expected, number)) {
    state.crashed_case.store(test);
    state.details_ready.store(true);
    wake();
    wait_for(state.report_written, 10);
    if (!state.report_written.load()) write_last_words("signal ", number, test);
  } else {
    // Another signal came first; its report is on its way.
    wait_for(state.report_written, 10);
  }
  pass_on(number, info);
}

// exit() or quick_exit() on a thread of a thread-mode run: the run's
// thread writes the report of what finished, with the case that exited,
// and ends the process with the failure status; this thread waits for it.
void note_exit(std::optional<int> status) {
  if (!state.armed.load() || !state.catches_exits || getpid() != state.owner_process) return;
  const TestCase* test = running_case;
  const char* event = status ? "exit with status " : "quick_exit";
  int expected = 0;
  if (this_thread_id() == state.owner_thread) {
    // The run's own thread ran the case (no thread could be had): it
    // cannot wait for itself.
    write_last_words(event, status, test);
  } else if (state.caught_number.compare_exchange_strong(expected, exit_claim)) {
    state.crashed_case.store(test);
    state.exit_status = status.value_or(0) & 0xff;  // as a parent sees it
    state.exit_status_known = status.has_value();
    state.details_ready.store(true);
    wake();
    wait_for(state.report_written, 10);
    if (!state.report_written.load()) write_last_words(event, status, test);
  } else {
    // Another end came first; the run's thread ends the process after its
    // report.
    wait_for(state.report_written, 10);
    const std::atomic<bool> never{false};
    wait_for(never, 10);
  }
  std::_Exit(state.exit_failure_status);
}

void on_exit_call(int status, void* /*argument*/) {
  note_exit(status);
}

void on_quick_exit_call() {
  note_exit(std::nullopt);
}

// Registered once for the process; armed by each thread-mode guard.
void watch_exits() {
  static const bool registered = [] {
    on_exit(&on_exit_call, nullptr);
    at_quick_exit(&on_quick_exit_call);
    return true;
  }();
  static_cast<void>(registered);
}

void install(int number, struct sigaction action) {
  sigemptyset(&action.sa_mask);
  if (sigaction(number, &action, &state.previous[number]) == 0) state.replaced[number] = true;
}

}  // namespace

void ignore_broken_pipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigpipe_replaced = sigaction(SIGPIPE, &ignore, &sigpipe_before) == 0;
}

SignalGuard::SignalGuard(bool catch_crashes, int exit_failure_status)
    : catch_crashes_(catch_crashes) {
  int wake_pipe[2];
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    state.wake_read = wake_pipe[0];
    state.wake_write = wake_pipe[1];
  }
  state.owner_process = getpid();
  state.owner_thread = this_thread_id();
  state.catches_exits = catch_crashes;
  state.exit_failure_status = exit_failure_status;
  state.caught_number = 0;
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
    install(number, action);
  }
  if (catch_crashes) {
    for (const int number : crashes) {
      struct sigaction action {};
      action.sa_sigaction = &on_crash;
      action.sa_flags = SA_SIGINFO | SA_ONSTACK;
      install(number, action);
    }
    watch_exits();
  }
  state.armed = true;
}

SignalGuard::~SignalGuard() {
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

int SignalGuard::wake_descriptor() const {
  return state.wake_read;
}

std::optional<CaughtSignal> SignalGuard::caught() const {
  const int number = state.caught_number.load();
  if (number == 0) return std::nullopt;
  // A crash or an exit notes its case after claiming the number: wait for
  // it (the handler does so at once).
  const bool exited = number == exit_claim;
  const bool crash = std::find(std::begin(crashes), std::end(crashes), number) != std::end(crashes);
  while ((crash || exited) && !state.details_ready.load()) {
  }
  CaughtSignal caught;
  caught.test = state.crashed_case.load();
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
  state.report_written = true;
  // The exiting thread waits in its handler; the process ends here.
  if (caught.exit) std::_Exit(state.exit_failure_status);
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

void SignalGuard::restore_in_child() {
  for (int number = 1; number < NSIG; ++number) {
    if (state.replaced[number]) sigaction(number, &state.previous[number], nullptr);
  }
  if (sigpipe_replaced) sigaction(SIGPIPE, &sigpipe_before, nullptr);
  pthread_sigmask(SIG_SETMASK, &state.mask_at_start, nullptr);
  if (state.wake_read >= 0) close(state.wake_read);
  if (state.wake_write >= 0) close(state.wake_write);
  // Those numbers are free in this process now, and a later call (a death
  // check in a case process) must not close what has taken them since.
  state.wake_read = state.wake_write = -1;
}

void SignalGuard::adopt_start_mask() {
  pthread_sigmask(SIG_SETMASK, nullptr, &state.mask_at_start);
}

void SignalGuard::set_running_case(const TestCase* test) {
  running_case = test;
}

AlternateSignalStack::AlternateSignalStack() {
  constexpr std::size_t size = 64 * 1024;
  // Left unwritten: its pages are only taken if a signal arrives.
  memory_ = std::make_unique_for_overwrite<char[]>(size);
  stack_t stack{};
  stack.ss_sp = memory_.get();
  stack.ss_size = size;
  installed_ = sigaltstack(&stack, nullptr) == 0;
}

AlternateSignalStack::~AlternateSignalStack() {
  if (!installed_) return;
  stack_t stack{};
  stack.ss_flags = SS_DISABLE;
  sigaltstack(&stack, nullptr);
}

std::string what_ended(const CaughtSignal& caught) {
  if (caught.crash) return "received " + describe_signal(caught.number);
  if (caught.exit_status) return "exited with status " + std::to_string(*caught.exit_status);
  return "called quick_exit";
}

}  // namespace kiv::harness::detail
