#include "kiv/harness/child_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

void write_all(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string failure_text(const Failure& failure) {
  const SourceLocation& where = failure.where();
  std::string text = "a check failed in the child at " + std::string(where.file) + ":" +
                     std::to_string(where.line) + ":" + std::to_string(where.column) + ":\n" +
                     failure.message() + "\n";
  if (!failure.context().empty()) text += failure.context() + "\n";
  return text;
}

[[noreturn]] void run_child(detail::ChildBody body, void* call, int out, int err) {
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
  std::string problems;
  {
    SoftFailures soft;
    try {
      status = body(call);
    } catch (const Failure& failure) {
      problems += failure_text(failure);
    } catch (...) {
      problems += "the call threw " + detail::describe_current_exception() + "\n";
    }
    for (const Failure& failure : soft.take()) problems += failure_text(failure);
  }
  std::cout.flush();
  std::cerr.flush();
  std::clog.flush();
  std::fflush(nullptr);
  if (!problems.empty()) {
    write_all(STDERR_FILENO, problems);
    status = uncaught_status;
  }
  _exit(status);
}

std::string ending_text(const ChildResult& child) {
  if (child.signal) return "killed by " + describe_signal(*child.signal);
  return "exited with status " + std::to_string(child.exit_status.value_or(0));
}

}  // namespace

namespace detail {

ChildResult run_in_child(ChildBody body, void* call) {
  ChildResult result;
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
  if (pid == 0) run_child(body, call, out, err);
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
  const std::string ending = ending_text(child);
  if (!child.signal && child.exit_status == 0) {
    report_failure(severity,
                   "expected the call to end its process, but it returned (" + ending +
                       ")\nstderr: " + diagnostic(child.err),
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
