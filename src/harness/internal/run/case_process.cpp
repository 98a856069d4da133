#include "run/case_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iostream>

#include "run/case_execution.h"
#include "run/run_session.h"
#include "run/signal_guard.h"
#include "run/thread_name.h"

namespace harness {
namespace {

std::int64_t nanoseconds_of(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
}

std::uint64_t file_size(int descriptor) {
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || info.st_size < 0) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

struct CaseRun {
  bool failed = false;
};

// Runs one planned case into the mailbox's next entry and hands it over.
CaseRun run_case(Mailbox& mailbox, std::span<const PlannedCase> plan, std::size_t index,
                 const Settings& settings, pid_t self) {
  const PlannedCase& planned = plan[index];
  MailboxEntry& entry = mailbox.next_entry();
  entry.plan_index = static_cast<std::uint32_t>(index);
  entry.ran = planned.run;
  entry.failed = false;
  entry.message_size = entry.report_size = 0;
  if (!planned.run) {
    mailbox.give();
    return {};
  }
  if (settings.capture && mailbox.all_taken() && file_size(STDOUT_FILENO) > 0) {
    // Every earlier case's output has been read: start the file again.
    [[maybe_unused]] const int truncated = ftruncate(STDOUT_FILENO, 0);
  }
  entry.output_begin = settings.capture ? file_size(STDOUT_FILENO) : 0;
  name_this_thread(planned.test->name);
  entry.since_ns = nanoseconds_of(std::chrono::steady_clock::now().time_since_epoch());
  const auto start = settings.clock();
  entry.started_ns = nanoseconds_of(start.time_since_epoch());
  entry.state.store(EntryState::running, std::memory_order_release);

  Execution execution = execute_case(*planned.test);
  // A copy of this process that the case forked and that came back here
  // is not the worker.
  if (getpid() != self) _exit(0);
  entry.time_ns = nanoseconds_of(settings.clock() - start);
  std::cout.flush();
  std::fflush(nullptr);
  entry.output_end = settings.capture ? file_size(STDOUT_FILENO) : 0;
  entry.failed = execution.failed;
  entry.message_is_note = execution.message_is_note;
  mailbox.keep_texts(entry, execution);
  const bool failed =
      execution.failed ||
      exceeds_time_limit(settings, *planned.test, std::chrono::nanoseconds{entry.time_ns});
  mailbox.give();
  return {failed};
}

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity_of(int descriptor) {
  struct stat info {};
  if (fstat(descriptor, &info) != 0) return {};
  return {info.st_dev, info.st_ino};
}

// Whether the worker is as it was before the case: its descriptors in
// place and no child of the case still running, so that the next case
// does not inherit what this one changed.
bool fit_for_another_case(const Settings& settings, FileIdentity capture, int wake_descriptor) {
  if (settings.capture &&
      (identity_of(STDOUT_FILENO) != capture || identity_of(STDERR_FILENO) != capture)) {
    return false;
  }
  if (wake_descriptor >= 0 && fcntl(wake_descriptor, F_GETFD) == -1) return false;
  for (;;) {
    const pid_t child = waitpid(-1, nullptr, WNOHANG);
    if (child > 0) continue;  // a child the case did not wait for
    return child < 0;         // 0: one is still running
  }
}

void wake_scheduler(WorkQueue& queue, int wake_descriptor) {
  if (wake_descriptor < 0 || !queue.scheduler_sleeping.exchange(false)) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_descriptor, &one, sizeof one);
}

}  // namespace

void prepare_child(const ChildSetup& setup) {
  SignalGuard::restore_in_child();
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != setup.scheduler) _exit(1);  // it died before the line above
  // A crashing case is reported; it need not leave a core file behind.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  for (const int descriptor : setup.foreign_descriptors) close(descriptor);
  if (setup.capture >= 0) {
    dup2(setup.capture, STDOUT_FILENO);
    dup2(setup.capture, STDERR_FILENO);
    close(setup.capture);
  }
  // Line by line, as on a terminal, so that stdout and stderr interleave
  // in the captured text as the case wrote them.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

void run_worker(WorkQueue& queue, Mailbox& mailbox, std::span<const PlannedCase> plan,
                const Settings& settings, int wake_descriptor) {
  const pid_t self = getpid();
  const FileIdentity capture = settings.capture ? identity_of(STDOUT_FILENO) : FileIdentity{};
  while (!queue.stop.load()) {
    while (mailbox.full()) {
      wake_scheduler(queue, wake_descriptor);
      poll(nullptr, 0, 1);
    }
    const std::uint64_t index = queue.next.fetch_add(1);
    if (index >= plan.size()) break;
    const CaseRun run = run_case(mailbox, plan, index, settings, self);
    if (run.failed && settings.fail_fast) queue.stop.store(true);
    const bool fit = fit_for_another_case(settings, capture, wake_descriptor);
    wake_scheduler(queue, wake_descriptor);
    if (!fit) break;
  }
  _exit(0);
}

void run_case_process(Mailbox& mailbox, std::span<const PlannedCase> plan, std::size_t index,
                      const Settings& settings) {
  run_case(mailbox, plan, index, settings, getpid());
  _exit(0);
}

}  // namespace harness
