#include "kiv/harness/child_process.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cases/pattern.h"
#include "cases/soft_failures.h"
#include "kiv/harness/exception_checks.h"
#include "report/sink.h"
#include "run/memory_file.h"
#include "run/signal_guard.h"
#include "run/stream_capture.h"

namespace harness {
namespace {

constexpr int uncaught_status = 125;

// Where the child says how the call ended: a shared mapping made before the
// fork, which nothing the call writes to a descriptor can reach. Its zero
// pages say that the call never came back, so the record is only written
// when it did.
class EndingRecord {
 public:
  EndingRecord()
      : memory_(
            mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) {}
  ~EndingRecord() {
    if (made()) munmap(memory_, capacity);
  }
  EndingRecord(const EndingRecord&) = delete;
  EndingRecord& operator=(const EndingRecord&) = delete;

  bool made() const { return memory_ != MAP_FAILED; }

  // In the child. A description too long for the mapping is cut short.
  void write(CallEnding ending, std::string_view description) {
    constexpr std::string_view cut_note = "\n[cut short]";
    std::string_view kept = description;
    if (kept.size() > text_room) kept = kept.substr(0, text_room - cut_note.size());
    char* text = static_cast<char*>(memory_) + sizeof(Header);
    std::memcpy(text, kept.data(), kept.size());
    if (kept.size() < description.size()) {
      std::memcpy(text + kept.size(), cut_note.data(), cut_note.size());
      kept = std::string_view(text, kept.size() + cut_note.size());
    }
    const Header header{static_cast<std::uint32_t>(ending),
                        static_cast<std::uint32_t>(kept.size())};
    std::memcpy(memory_, &header, sizeof header);
  }

  // In the parent, once the child is gone.
  void read_into(ChildResult& result) const {
    Header header{};
    std::memcpy(&header, memory_, sizeof header);
    if (header.ending == 0 || header.ending > static_cast<std::uint32_t>(last_ending)) return;
    result.ending = static_cast<CallEnding>(header.ending);
    result.ending_description.assign(static_cast<const char*>(memory_) + sizeof(Header),
                                     std::min<std::size_t>(header.length, text_room));
  }

 private:
  struct Header {
    std::uint32_t ending;
    std::uint32_t length;
  };
  static constexpr std::size_t capacity = 256 * 1024;
  static constexpr std::size_t text_room = capacity - sizeof(Header);
  static constexpr CallEnding last_ending = CallEnding::check_failed;
  static_assert(static_cast<int>(CallEnding::ended_process) == 0,
                "zero pages must read as a call that ended its process");

  void* memory_;
};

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
  for (const Failure& failure : soft.take()) {
    report.ending = CallEnding::check_failed;
    report.description += failure_text(failure) + "\n";
  }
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
  const pid_t child = getpid();
  // The statement dies as it would in a program of its own, not through the
  // run's crash report.
  SignalGuard::restore_in_child();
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
  std::cout.flush();
  std::cerr.flush();
  std::clog.flush();
  std::fflush(nullptr);
  _exit(status);
}

// Waits for the child; kills it once `allowed` has passed (it may be
// blocked for good on a lock another thread of the parent held when it
// forked). False when it had to be killed.
bool wait_with_deadline(pid_t pid, int& status, std::chrono::milliseconds allowed) {
  const auto deadline = std::chrono::steady_clock::now() + allowed;
#ifdef SYS_pidfd_open
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  const int ended = -1;
#endif
  bool by_itself = true;
  for (;;) {
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid || (got < 0 && errno != EINTR)) break;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      by_itself = false;
      break;
    }
    if (ended >= 0) {
      pollfd readable{ended, POLLIN, 0};
      poll(&readable, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
    } else {
      const timespec pause{0, 1'000'000};
      nanosleep(&pause, nullptr);
    }
  }
  if (ended >= 0) close(ended);
  return by_itself;
}

std::string process_ending_text(const ChildResult& child) {
  if (child.signal) return "killed by " + describe_signal(*child.signal);
  return "exited with status " + std::to_string(child.exit_status.value_or(0));
}

}  // namespace

namespace detail {

ChildResult run_in_child(ChildBody body, void* call, std::chrono::milliseconds deadline) {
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
  // Nothing buffered here may be written a second time by the child.
  std::cout.flush();
  std::cerr.flush();
  std::clog.flush();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) run_child(body, call, out, err, record);
  if (pid < 0) {
    result.start_error = describe_os_error(errno);
  } else {
    int status = 0;
    if (!wait_with_deadline(pid, status, deadline)) result.killed_at_deadline = deadline;
    if (WIFSIGNALED(status)) {
      result.signal = WTERMSIG(status);
    } else {
      result.exit_status = WEXITSTATUS(status);
    }
    result.out = read_file_range(out, 0, UINT64_MAX);
    result.err = read_file_range(err, 0, UINT64_MAX);
    record.read_into(result);
  }
  close(out);
  close(err);
  return result;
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
}  // namespace harness
