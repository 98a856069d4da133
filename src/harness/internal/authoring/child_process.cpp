#include "kiv/harness/child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/child_call_request.h"
#include "authoring/ending_record.h"
#include "authoring/pattern.h"
#include "authoring/running_case.h"
#include "authoring/soft_failures.h"
#include "kiv/harness/exception_checks.h"
#include "os/child_signals.h"
#include "os/forked_child.h"
#include "os/memory_file.h"
#include "os/os_text.h"
#include "os/process_status.h"
#include "os/stream_capture.h"

namespace kiv::harness {

// The implementation of the public names uses the library's internals.
using namespace detail;
namespace {

constexpr int uncaught_status = 125;
// A forked child that could not start the test program again, as a shell
// says of a program it cannot run.
constexpr int exec_failed_status = 127;

// Set in a child that runs a call. A call that the call makes in turn is
// forked: a fresh process finds a call by the case's count, which does not
// count such a call.
bool in_call_child = false;

std::string failure_text(const Failure& failure) {
  const SourceLocation& where = failure.where();
  std::string text = "a check failed in the child at " + std::string(where.file) + ":" +
                     std::to_string(where.line) + ":" + std::to_string(where.column) + ":\n" +
                     failure.message();
  if (!failure.context().empty()) text += "\n" + failure.context();
  return text;
}

struct CallReport {
  CallEnding ending = CallEnding::returned;
  std::string description;
};

// Runs the call; when it comes back, says how. The continuing checks'
// failures come first, as they happened first, then what stopped the call.
CallReport call_and_report(detail::ChildBody body, void* call, int& status) {
  SoftFailures soft;
  CallReport report;
  std::string stopped;
  try {
    status = body(call);
  } catch (const Failure& failure) {
    report.ending = CallEnding::check_failed;
    stopped = failure_text(failure);
  } catch (...) {
    report.ending = CallEnding::threw;
    stopped = "it threw " + detail::describe_current_exception();
  }
  const KeptFailures recorded = soft.take();
  if (!recorded.empty()) report.ending = CallEnding::check_failed;
  for (const Failure& failure : recorded.first) report.description += failure_text(failure) + "\n";
  if (recorded.omitted != 0) {
    report.description += SoftFailures::case_omitted_note(recorded.omitted) + "\n";
  }
  for (const Failure& failure : recorded.last) report.description += failure_text(failure) + "\n";
  report.description += stopped;
  if (report.ending == CallEnding::returned) {
    report.description = "it returned normally";
  } else if (report.description.ends_with('\n')) {
    report.description.pop_back();
  }
  return report;
}

[[noreturn]] void run_child(detail::ChildBody body, void* call, int out, int err,
                            EndingRecord& record) {
  in_call_child = true;
  const pid_t child = getpid();
  // The statement dies as it would in a program of its own, not through the
  // run's crash report.
  restore_signals_in_child();
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  // The C++ streams write to the descriptors again, not into the parent
  // case's capture buffer, which no one would read.
  StreamCapture::capture_this_thread_into(nullptr);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  int status = 0;
  const CallReport report = call_and_report(body, call, status);
  if (report.ending != CallEnding::returned) status = uncaught_status;
  // A process that the call forked itself comes back here too, and must not
  // speak for the child.
  if (getpid() == child) record.write(report.ending, report.description);
  flush_every_stream();
  _exit(status);
}

// In a fresh process, at the call it was started for. What the case wrote
// before it, running again, stays out of the call's output.
[[noreturn]] void run_awaited_call(detail::ChildBody body, void* call, const AwaitedCall& awaited) {
  flush_every_stream();
  const auto end_of = [](int descriptor) -> std::uint64_t {
    const off_t end = lseek(descriptor, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
  };
  awaited.record->note_reached(end_of(awaited.out), end_of(awaited.err));
  await_call(nullptr);
  run_child(body, call, awaited.out, awaited.err, *awaited.record);
}

// In a new child, first thing: it dies with the thread that waits for it,
// which a deadline or a signal may end, and so does whatever it started.
void die_with_parent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);  // it died before the line above
}

// The command line the test program was started with: /proc/self/cmdline,
// a NUL after each argument. False, with errno set, when it cannot be read.
bool read_program_arguments(std::vector<std::string>& arguments) {
  const int file = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(file, buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  const int error_number = errno;
  close(file);
  if (got < 0) {
    errno = error_number;
    return false;
  }
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t end = rest.find('\0');
    arguments.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return true;
}

// This process's environment, with `request` in place of any request it
// holds itself.
std::vector<std::string> environment_with(const ChildCallRequest& request) {
  const std::string prefix = std::string(child_call_variable) + "=";
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with(prefix)) entries.emplace_back(*entry);
  }
  entries.push_back(prefix + encode_child_call(request));
  return entries;
}

std::vector<char*> null_terminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the test program again as `child` to run `counted`
// (child_call_request.h), with `out` and `err` as its standard output and
// error. 0, or the errno of the failure.
int start_fresh_process(ForkedChild& child, const RunningCase::ChildCall& counted,
                        EndingRecord& record, int out, int err) {
  std::vector<std::string> arguments;
  if (!read_program_arguments(arguments)) return errno != 0 ? errno : EIO;
  std::vector<std::string> environment =
      environment_with({std::string(counted.test->name), counted.number, record.descriptor(), out,
                        err, counted.sections});
  const std::vector<char*> argv = null_terminated(arguments);
  const std::vector<char*> envp = null_terminated(environment);
  const pid_t parent = getpid();
  return child.start(
      [&] {
        // Another thread may have held any lock at the fork, the
        // allocator's too: from here to exec nothing allocates or locks.
        restore_signals_in_child();
        die_with_parent(parent);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        for (const int handed_down : {record.descriptor(), out, err}) {
          fcntl(handed_down, F_SETFD, 0);
        }
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        execve("/proc/self/exe", argv.data(), envp.data());
        record.note_exec_error(errno);
        _exit(exec_failed_status);
      },
      ForkedChild::Group::parents);
}

// Waits for the child; kills it once `allowed` has passed (it may be
// blocked for good on a lock another thread of the parent held when it
// forked). False when it had to be killed.
bool wait_with_deadline(ForkedChild& child, int& status, std::chrono::milliseconds allowed) {
  ForkedChild::Change ended = child.wait_until(std::chrono::steady_clock::now() + allowed);
  const bool by_itself = ended.kind == ForkedChild::Change::Kind::ended;
  if (!by_itself) {
    child.kill();
    ended = child.wait_until(std::chrono::steady_clock::time_point::max());
  }
  status = ended.status.value_or(0);
  return by_itself;
}

std::string process_ending_text(const ChildResult& child) {
  if (child.signal) return "killed by " + describe_signal(*child.signal);
  return "exited with status " + std::to_string(child.exit_status.value_or(0));
}

}  // namespace

namespace detail {

namespace {

enum class CallUse { result, death_check };

// Nothing for a death check that a fresh process, started for a later call
// of the case, passes over.
std::optional<ChildResult> run_call(ChildBody body, void* call, std::chrono::milliseconds deadline,
                                    CallUse use) {
  const auto counted = RunningCase::count_child_call();
  if (AwaitedCall* const awaited = awaited_call();
      counted && awaited != nullptr && awaited->test == counted->test) {
    if (counted->number == awaited->number) run_awaited_call(body, call, *awaited);
    awaited->calls_seen = counted->number;
    // Running each earlier death check again would make a case's n-th one
    // cost n processes.
    if (use == CallUse::death_check && counted->number < awaited->number) return std::nullopt;
  }
  // A fork copies this thread alone, with every lock another thread holds
  // at that moment, which nothing in the child would ever release. Where
  // other threads run, the call runs in a fresh process of the program.
  const bool fresh =
      counted && !in_call_child && requests_answered() && thread_count().value_or(1) > 1;

  ChildResult result;
  EndingRecord record;
  if (!record.made()) {
    result.start_error = describe_os_error(errno);
    return result;
  }
  const int out = open_memory_file("child-stdout");
  const int err = out < 0 ? -1 : open_memory_file("child-stderr");
  if (err < 0) {
    result.start_error = describe_os_error(errno);
    if (out >= 0) close(out);
    return result;
  }
  // The child stays in this process's group, as a statement of the case
  // would run.
  ForkedChild child;
  int start_error = 0;
  if (fresh) {
    start_error = start_fresh_process(child, *counted, record, out, err);
  } else {
    // Nothing buffered here may be written a second time by the child.
    flush_every_stream();
    const pid_t parent = getpid();
    start_error = child.start(
        [&] {
          die_with_parent(parent);
          run_child(body, call, out, err, record);
        },
        ForkedChild::Group::parents);
  }
  if (start_error != 0) {
    result.start_error = describe_os_error(start_error);
  } else {
    int status = 0;
    if (!wait_with_deadline(child, status, deadline)) result.killed_at_deadline = deadline;
    if (WIFSIGNALED(status)) {
      result.signal = WTERMSIG(status);
    } else {
      result.exit_status = WEXITSTATUS(status);
    }
    const EndingRecord::Said said = record.read();
    std::uint64_t out_begin = 0;
    std::uint64_t err_begin = 0;
    if (fresh && said.exec_error != 0) {
      result.start_error =
          "could not start the test program again: " + describe_os_error(said.exec_error);
    } else if (fresh && !said.reached) {
      result.not_reached = !said.text.empty() ? said.text
                                              : "its process " + process_ending_text(result) +
                                                    " before it got to the call";
    } else {
      if (fresh) {
        out_begin = said.out_begin;
        err_begin = said.err_begin;
      }
      if (said.ending != CallEnding::ended_process) {
        result.ending = said.ending;
        result.ending_description = said.text;
      }
    }
    result.out = read_file_range(out, out_begin, UINT64_MAX);
    result.err = read_file_range(err, err_begin, UINT64_MAX);
  }
  close(out);
  close(err);
  return result;
}

}  // namespace

ChildResult run_in_child(ChildBody body, void* call, std::chrono::milliseconds deadline) {
  return *run_call(body, call, deadline, CallUse::result);
}

void death_check(Severity severity, ChildBody body, void* call, std::string_view pattern,
                 SourceLocation where) {
  if (const auto child = run_call(body, call, child_deadline, CallUse::death_check)) {
    death(severity, *child, pattern, where);
  }
}

void death(Severity severity, const ChildResult& child, std::string_view pattern,
           SourceLocation where) {
  if (child.start_error) {
    report_failure(severity, "could not start a child process: " + *child.start_error, where);
    return;
  }
  if (const auto deadline = child.killed_at_deadline) {
    const auto count = deadline->count();
    report_failure(severity,
                   "the call's process did not end within " +
                       (count % 1000 == 0 ? std::to_string(count / 1000) + " s"
                                          : std::to_string(count) + " ms") +
                       " and was killed\nstderr: " + diagnostic(child.err),
                   where);
    return;
  }
  if (child.not_reached) {
    report_failure(severity,
                   "the call was run in a fresh process of the test program, but there the case "
                   "did not reach it: " +
                       *child.not_reached +
                       "\nnote: a case with death checks must do the same things each time it "
                       "runs, up to the check; in the fresh process it runs alone, without what "
                       "earlier cases did\nstderr: " +
                       diagnostic(child.err),
                   where);
    return;
  }
  const std::string ending = process_ending_text(child);
  const std::string_view expected = "expected the call to end its process, but ";
  if (child.ending != CallEnding::ended_process) {
    report_failure(
        severity,
        std::string(expected) + child.ending_description + "\nstderr: " + diagnostic(child.err),
        where);
    return;
  }
  if (!child.signal && child.exit_status == 0) {
    report_failure(severity,
                   std::string(expected) + "it " + ending + "\nstderr: " + diagnostic(child.err),
                   where);
    return;
  }
  std::string problem;
  const auto compiled = Pattern::compile(pattern);
  if (const auto* error = std::get_if<std::string>(&compiled)) {
    problem = "the pattern is not a valid regular expression: " + *error;
  } else if (std::get<Pattern>(compiled).search(child.err)) {
    return;
  } else {
    problem = "the call ended its process (" + ending +
              "), but its standard error does not match the pattern";
  }
  report_failure(
      severity,
      problem + "\n  stderr: " + diagnostic(child.err) + "\n pattern: " + diagnostic(pattern),
      where);
}

}  // namespace detail
}  // namespace kiv::harness
