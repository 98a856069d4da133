#include "run/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "report/sink.h"
#include "run/case_execution.h"
#include "run/thread_name.h"

namespace harness {
namespace {

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The verdict a child sends: failed and note flags, then the message.
std::string encode_record(const Execution& execution) {
  std::string record;
  record += execution.failed ? '1' : '0';
  record += execution.message_is_note ? '1' : '0';
  record += execution.message;
  return record;
}

[[noreturn]] void run_child(const TestCase& test, int record_descriptor, int output_descriptor) {
  name_this_thread(test.name);
  // A crashing case is reported; it need not leave a core file behind.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  if (output_descriptor >= 0) {
    dup2(output_descriptor, STDOUT_FILENO);
    dup2(output_descriptor, STDERR_FILENO);
    close(output_descriptor);
  }
  // Line by line, as on a terminal, so that stdout and stderr interleave in
  // the captured text as the case wrote them.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  const Execution execution = execute_case(test);
  std::cout.flush();
  std::fflush(nullptr);
  write_all(STDERR_FILENO, execution.report);
  write_all(record_descriptor, encode_record(execution));
  _exit(0);
}

std::string describe_ending(int status) {
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    const char* name = strsignal(signal_number);
    return "the case's process was killed by signal " + std::to_string(signal_number) + " (" +
           (name != nullptr ? name : "unknown") + ")";
  }
  return "the case's process exited with status " + std::to_string(WEXITSTATUS(status)) +
         " before the case finished";
}

std::string read_whole(int descriptor) {
  std::string text;
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || info.st_size <= 0) return text;
  text.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t got =
        pread(descriptor, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  text.resize(done);
  return text;
}

struct Child {
  const TestCase* test = nullptr;
  pid_t pid = -1;
  int record_descriptor = -1;
  int output_descriptor = -1;  // -1 without capture
  std::string record;
  std::chrono::steady_clock::time_point started_on_clock;
  std::chrono::steady_clock::time_point since;
  bool reported_long = false;
};

class ProcessRun {
 public:
  ProcessRun(std::span<const PlannedCase> plan, const Settings& settings, RunSession& session)
      : plan_(plan), settings_(settings), session_(session) {}

  void run() {
    for (;;) {
      while (running_.size() < settings_.threads && next_ < plan_.size() &&
             session_.may_start_more()) {
        start(plan_[next_++]);
      }
      if (running_.empty()) return;
      wait_for_children();
    }
  }

 private:
  void start(const PlannedCase& planned) {
    const TestCase& test = *planned.test;
    session_.started(test);
    if (!planned.run) {
      session_.finished(test, ignored_result(test));
      return;
    }
    Child child;
    child.test = &test;
    if (const auto error = spawn(child)) {
      CaseResult result;
      result.verdict = Verdict::failed;
      result.message = "could not start a process for the case: " + *error;
      result.message_is_note = true;
      const std::string report = "note: " + result.message + "\n";
      deliver(test, std::move(result), report);
      return;
    }
    running_.push_back(std::move(child));
  }

  // Forks the child; returns the error when that fails.
  std::optional<std::string> spawn(Child& child) {
    int record_pipe[2];
    if (pipe2(record_pipe, O_CLOEXEC) != 0) return describe_os_error(errno);
    if (settings_.capture) {
      const int memory_file = memfd_create("case-output", MFD_CLOEXEC);
      // Above the standard descriptors, even when one of them is closed.
      child.output_descriptor = memory_file < 0 ? -1 : fcntl(memory_file, F_DUPFD_CLOEXEC, 3);
      if (memory_file >= 0) close(memory_file);
      if (child.output_descriptor < 0) {
        const int error_number = errno;
        close(record_pipe[0]);
        close(record_pipe[1]);
        return describe_os_error(error_number);
      }
    }
    std::cout.flush();
    std::fflush(nullptr);  // nothing buffered may be written twice
    child.started_on_clock = settings_.clock();
    child.since = std::chrono::steady_clock::now();
    child.pid = fork();
    if (child.pid == 0) {
      close(record_pipe[0]);
      run_child(*child.test, record_pipe[1], child.output_descriptor);
    }
    const int error_number = errno;
    close(record_pipe[1]);
    if (child.pid < 0) {
      close(record_pipe[0]);
      if (child.output_descriptor >= 0) close(child.output_descriptor);
      return describe_os_error(error_number);
    }
    child.record_descriptor = record_pipe[0];
    // A case's own child may keep the write end open after the case ended;
    // reading must never block on it.
    fcntl(child.record_descriptor, F_SETFL, O_NONBLOCK);
    return std::nullopt;
  }

  void wait_for_children() {
    std::vector<pollfd> watched;
    watched.reserve(running_.size());
    for (const Child& child : running_) watched.push_back({child.record_descriptor, POLLIN, 0});
    const int ready = poll(watched.data(), watched.size(), poll_timeout());
    if (ready < 0 && errno != EINTR) return;
    session_.flush_if_due();

    std::vector<Child> ended;
    std::vector<Child> still_running;
    for (std::size_t i = 0; i < watched.size(); ++i) {
      const bool closed = watched[i].revents != 0 && read_record(running_[i]);
      (closed ? ended : still_running).push_back(std::move(running_[i]));
    }
    running_ = std::move(still_running);
    for (Child& child : ended) finish(child);
    report_long_running();
  }

  // Reads what the child sent; true once the pipe is closed.
  static bool read_record(Child& child) {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(child.record_descriptor, buffer, sizeof buffer);
      if (got > 0) {
        child.record.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      return got == 0 || errno != EAGAIN;
    }
  }

  void finish(Child& child) {
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    const auto elapsed = settings_.clock() - child.started_on_clock;
    close(child.record_descriptor);
    std::string output;
    if (child.output_descriptor >= 0) {
      output = read_whole(child.output_descriptor);
      close(child.output_descriptor);
    }

    const TestCase& test = *child.test;
    CaseResult result;
    result.time = elapsed;
    std::string report;
    const bool complete = child.record.size() >= 2 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (complete) {
      result.verdict = child.record[0] == '1' ? Verdict::failed : Verdict::passed;
      result.message_is_note = child.record[1] == '1';
      result.message = child.record.substr(2);
    } else {
      Execution crashed = judge_expected_failure(test, noted_failure(describe_ending(status)));
      result.verdict = crashed.failed ? Verdict::failed : Verdict::passed;
      result.message = std::move(crashed.message);
      result.message_is_note = crashed.message_is_note;
      report = std::move(crashed.report);
    }
    result.output = std::move(output);
    deliver(test, std::move(result), report);
  }

  // `report`: the harness's own note on the case, for its output.
  void deliver(const TestCase& test, CaseResult result, const std::string& report) {
    if (settings_.capture) {
      result.output += report;
    } else if (!report.empty()) {
      session_.uncaptured_report(report);
    }
    session_.finished(test, std::move(result));
  }

  // Wakes for gathered console text, and with several workers when a case
  // reaches the long-running time.
  int poll_timeout() const {
    const auto now = std::chrono::steady_clock::now();
    auto wake = now + std::chrono::milliseconds{100};
    for (const Child& child : running_) {
      if (settings_.threads > 1 && !child.reported_long) {
        wake = std::min(wake, child.since + settings_.long_running_after);
      }
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now);
    return static_cast<int>(std::max<std::int64_t>(wait.count(), 0));
  }

  void report_long_running() {
    if (settings_.threads <= 1) return;
    const auto now = std::chrono::steady_clock::now();
    for (Child& child : running_) {
      if (child.reported_long || child.since + settings_.long_running_after > now) continue;
      child.reported_long = true;
      session_.running_long(*child.test, settings_.long_running_after);
    }
  }

  std::span<const PlannedCase> plan_;
  const Settings& settings_;
  RunSession& session_;
  std::vector<Child> running_;
  std::size_t next_ = 0;
};

}  // namespace

void run_in_processes(std::span<const PlannedCase> plan, const Settings& settings,
                      RunSession& session) {
  ProcessRun(plan, settings, session).run();
}

}  // namespace harness
