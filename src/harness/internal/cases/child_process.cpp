#include "kiv/harness/child_process.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <regex>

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

std::string process_ending_text(const ChildResult& child) {
  if (child.signal) return "killed by " + describe_signal(*child.signal);
  return "exited with status " + std::to_string(child.exit_status.value_or(0));
}

}  // namespace

namespace detail {

ChildResult run_in_child(ChildBody body, void* call) {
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
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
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
  // libstdc++'s regex fills the shared ctype<char> narrowing cache without a
  // lock; cases checking deaths on several threads take turns.
  static std::mutex regex_turn;
  std::unique_lock turn(regex_turn);
  std::string problem;
  try {
    if (std::regex_search(child.err, std::regex(pattern.begin(), pattern.end()))) return;
    problem = "the call ended its process (" + ending +
              "), but its standard error does not match the pattern";
  } catch (const std::regex_error& error) {
    problem = std::string("the pattern is not a valid regular expression: ") + error.what();
  }
  turn.unlock();
  report_failure(
      severity,
      problem + "\n  stderr: " + diagnostic(child.err) + "\n pattern: " + diagnostic(pattern),
      where);
}

}  // namespace detail
}  // namespace harness
