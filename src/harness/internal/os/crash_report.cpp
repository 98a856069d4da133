#include "os/crash_report.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <span>

#include "kiv/text/quote.h"
#include "os/signal_guard_state.h"

namespace kiv::harness::detail {
namespace {

// With the signal of a CPU time limit that a case set and then used up,
// which ends the process as they do.
constexpr int crashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};

thread_local const std::string_view* running_case = nullptr;

// Puts the action from before the run back and lets the signal go on: a
// fault happens again when the handler returns, a sent signal is raised
// again (it stays pending until the handler returns), and so is the
// kernel's SIGXCPU, which is no fault.
void pass_on(int number, const siginfo_t* info) {
  sigaction(number, &guard_state.previous[number], nullptr);
  if (info == nullptr || info->si_code <= 0 || number == SIGABRT || number == SIGXCPU) {
    raise(number);
  }
}

void append(char*& at, const char* end, std::string_view text) {
  for (const char c : text) {
    if (at == end) return;
    *at++ = c;
  }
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
void write_last_words(const char* event, std::optional<int> number, const std::string_view* name) {
  static constexpr std::string_view before_setting =
      " ended the run before its report could be written; run with ";
  static constexpr std::string_view after_setting = " to fail only that case";
  static constexpr std::string_view cut_mark = "...";
  const std::string_view setting = guard_state.isolating_setting.substr(0, 64);
  char line[512]{};
  char* at = line;
  const char* end = line + sizeof line - 1;
  append(at, end, "\nerror: ");
  append(at, end, event);
  if (number) append_number(at, end, static_cast<unsigned>(*number));
  if (name != nullptr) {
    append(at, end, " in the case `");
    // Escaped as every message escapes a name, into the line itself; a long
    // name is cut so that the rest of the line still fits.
    const auto keep = static_cast<std::ptrdiff_t>(before_setting.size() + setting.size() +
                                                  after_setting.size() + cut_mark.size() + 2);
    const std::size_t room = end - at > keep ? static_cast<std::size_t>(end - at - keep) : 0;
    const text::EscapedPart part = text::escape_into(std::span<char>(at, room), *name, '`');
    at += part.written;
    if (part.consumed < name->size()) append(at, end, cut_mark);
    append(at, end, "`");
  }
  append(at, end, before_setting);
  append(at, end, setting);
  append(at, end, after_setting);
  *at++ = '\n';
  [[maybe_unused]] const ssize_t written =
      write(STDERR_FILENO, line, static_cast<std::size_t>(at - line));
}

void on_crash(int number, siginfo_t* info, void* /*context*/) {
  GuardState& state = guard_state;
  const std::string_view* name = running_case;
  // A fault of the harness's own waiting thread cannot wait for itself, and
  // one in a copy of the process that a case forked has no run to report.
  if (!state.armed.load() || this_thread_id() == state.owner_thread ||
      getpid() != state.owner_process) {
    pass_on(number, info);
    return;
  }
  int expected = 0;
  if (state.caught_number.compare_exchange_strong(expected, number)) {
    state.crashed_case.store(name);
    state.details_ready.store(true);
    wake_owner();
    wait_for(state.report_written, 10);
    if (!state.report_written.load()) write_last_words("signal ", number, name);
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
  GuardState& state = guard_state;
  if (!state.armed.load() || !state.catches_exits || getpid() != state.owner_process) return;
  const std::string_view* name = running_case;
  const char* event = status ? "exit with status " : "quick_exit";
  int expected = 0;
  if (this_thread_id() == state.owner_thread) {
    // The run's own thread ran the case (no thread could be had): it
    // cannot wait for itself.
    write_last_words(event, status, name);
  } else if (state.caught_number.compare_exchange_strong(expected, exit_claim)) {
    state.crashed_case.store(name);
    state.exit_status = status.value_or(0) & 0xff;  // as a parent sees it
    state.exit_status_known = status.has_value();
    state.details_ready.store(true);
    wake_owner();
    wait_for(state.report_written, 10);
    if (!state.report_written.load()) write_last_words(event, status, name);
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

}  // namespace

void set_running_case(const std::string_view* name) {
  running_case = name;
}

void catch_crashes_and_exits() {
  for (const int number : crashes) {
    struct sigaction action {};
    action.sa_sigaction = &on_crash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    install(number, action);
  }
  watch_exits();
}

bool is_crash(int number) {
  return std::find(std::begin(crashes), std::end(crashes), number) != std::end(crashes);
}

}  // namespace kiv::harness::detail
