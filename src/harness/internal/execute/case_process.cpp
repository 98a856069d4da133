#include "execute/case_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>

#include "execute/case_execution.h"
#include "execute/forked_copy.h"
#include "execute/mailbox_writer.h"
#include "execute/suite_hooks.h"
#include "os/case_limits.h"
#include "os/case_signals.h"
#include "os/child_signals.h"
#include "os/leaked_processes.h"
#include "os/open_descriptors.h"
#include "os/stream_capture.h"
#include "os/thread_name.h"

namespace kiv::harness::detail {
namespace {

std::int64_t nanoseconds_of(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
}

// The pacing clock as the scheduler reads it back (time_point_of).
std::int64_t pacing_ns(const ExecutionSettings& settings) {
  return nanoseconds_of(settings.pacing_clock->now().time_since_epoch());
}

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileState {
  FileIdentity identity;
  std::uint64_t size = 0;
};

FileState state_of(int descriptor) {
  struct stat info {};
  if (fstat(descriptor, &info) != 0) return {};
  return {{info.st_dev, info.st_ino}, static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0))};
}

// What a worker keeps between its cases.
struct WorkerState {
  FileIdentity capture;          // the capture file, as standard output and error
  std::uint64_t output_end = 0;  // where the last case's output ended
  bool descriptors_changed = false;
  pid_t pid = 0;  // also the process group the harness started it in
};

// Runs one planned case into the mailbox's next entry and hands it over;
// true when it failed (--fail-fast stops the queue then). Everything is
// written from this process's own memory: the record as a whole after the
// case, whatever the case did to the entry meanwhile.
bool run_case(MailboxWriter& writer, std::span<const PlannedCase> plan, std::size_t index,
              const ExecutionSettings& settings, WorkerState& worker) {
  const PlannedCase& planned = plan[index];
  MailboxEntry& entry = writer.next_entry();
  CaseRecord record{};
  record.plan_index = static_cast<std::uint32_t>(index);
  record.ran = planned.run ? 1 : 0;
  if (!planned.run) {
    writer.give(entry, record);
    return false;
  }
  if (settings.capture && worker.output_end > 0 && writer.all_taken()) {
    // Every earlier case's output has been read: start the file again.
    if (ftruncate(STDOUT_FILENO, 0) == 0) worker.output_end = 0;
  }
  record.output_begin = worker.output_end;
  name_this_thread(planned.test->name);
  record.since_ns = pacing_ns(settings);
  const auto start = settings.clock();
  record.started_ns = nanoseconds_of(start.time_since_epoch());
  writer.start(entry, record);

  Execution execution = execute_case(*planned.test);
  record.time_ns = nanoseconds_of(settings.clock() - start);
  flush_every_stream();
  const std::string leaks = encode_leaked_processes(end_leaked_processes());
  if (settings.capture) {
    const FileState out = state_of(STDOUT_FILENO);
    worker.output_end = out.size;
    worker.descriptors_changed = out.identity != worker.capture;
  }
  record.output_end = worker.output_end;
  if (!writer.intact()) {
    // The case wrote over the mailbox: it fails for that, the results
    // before it are put back as they were given, and this worker, whose
    // memory the case may have changed elsewhere too, ends; the scheduler
    // starts another with a new mailbox.
    record.failed = 1;
    record.overwrote = 1;
    writer.restore();
    writer.give(entry, record);
    _exit(0);
  }
  record.failed = execution.failed ? 1 : 0;
  record.message_is_note = execution.message_is_note ? 1 : 0;
  record.skipped = execution.skipped ? 1 : 0;
  writer.keep_texts(record, execution, leaks);
  // A skipped case is reported ignored, whatever its time.
  const bool failed =
      execution.failed ||
      (!execution.skipped && settings.time_limit.exceeded_by(
                                 planned.test->kind, std::chrono::nanoseconds{record.time_ns}));
  writer.give(entry, record);
  return failed;
}

// Whether the worker is as it was before the case: its capture in place,
// in the process group that the harness kills with whatever the next case
// starts, and no child of the case still running, so that the next case
// does not inherit what this one changed. (Each check is a system call per
// case, which is most of a worker's cost: a closed wake-up descriptor
// shows when a wake-up fails.)
bool fit_for_another_case(const WorkerState& worker) {
  if (worker.descriptors_changed || getpgrp() != worker.pid) return false;
  for (;;) {
    const pid_t child = waitpid(-1, nullptr, WNOHANG);
    if (child > 0) continue;  // a child the case did not wait for
    return child < 0;         // 0: one is still running
  }
}

// The scheduler looks at the mailboxes every few milliseconds by itself;
// a worker wakes it only when its results pile up, or with `needed` when
// it waits for the scheduler to take them, so that trivial cases cost no
// wake-up each.
// False when the wake-up descriptor is gone (the case closed it).
bool wake_scheduler(WorkQueue& queue, const MailboxWriter& writer, int wake_descriptor,
                    bool needed = false) {
  if (wake_descriptor < 0 || (!needed && writer.waiting() < Mailbox::capacity / 4) ||
      !queue.scheduler_sleeping.exchange(false)) {
    return true;
  }
  const std::uint64_t one = 1;
  return write(wake_descriptor, &one, sizeof one) == sizeof one || errno != EBADF;
}

// The process is done with cases: its fixtures' tear-downs run, and the
// scheduler is told before each which one runs and which failed so far, so
// that a process that ends in one is reported with what failed before.
void tear_down_suites_of_process(MailboxWriter& writer) {
  bool any = false;
  std::vector<std::string> told;  // the running fixture, then the failures
  tear_down_suites(
      [&](std::string_view fixture) {
        if (!any) told.emplace_back();
        any = true;
        told.front() = fixture;
        writer.tell_tear_down(TearDownNote::Kind::running, told);
      },
      [&](std::string failure) {
        told.push_back(std::move(failure));
        writer.tell_tear_down(TearDownNote::Kind::running, told);
      });
  flush_every_stream();
  if (!any) return;
  told.erase(told.begin());
  writer.tell_tear_down(TearDownNote::Kind::done, told);
}

}  // namespace

void prepare_child(const ChildSetup& setup) {
  restore_signals_in_child();
  close_descriptors_except(setup.kept_descriptors);
  watch_for_forked_copies();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // What a case's processes start and leave comes back here to be found.
  become_subreaper();
  if (getppid() != setup.scheduler) _exit(1);  // it died before the line above
  // A crashing case is reported; it need not leave a core file behind.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  // The other children's mailboxes are none of this one's business.
  for (Mailbox* mailbox : setup.foreign_mailboxes) Mailbox::destroy(mailbox);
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
                const ExecutionSettings& settings, int wake_descriptor) {
  MailboxWriter writer(mailbox);
  WorkerState worker;
  worker.pid = getpid();
  if (settings.capture) worker.capture = state_of(STDOUT_FILENO).identity;
  // As prepare_child left them: those of the start of the run.
  CaseSignals signals;
  CaseLimits limits;
  if (queue.cases_started_ns.load(std::memory_order_relaxed) == 0) {
    queue.cases_started_ns.store(pacing_ns(settings), std::memory_order_release);
  }
  for (;;) {
    // Room for the next result, whatever its texts: a worker ahead of the
    // scheduler waits for it to take what is there.
    while (!writer.room_for_a_case() && !queue.stop.load()) {
      wake_scheduler(queue, writer, wake_descriptor, true);
      const timespec pause{0, 100'000};
      nanosleep(&pause, nullptr);
    }
    if (queue.stop.load()) break;
    const std::uint64_t index = queue.next.fetch_add(1);
    if (index >= plan.size()) break;
    if (run_case(writer, plan, index, settings, worker) && settings.fail_fast) {
      queue.stop.store(true);
    }
    // A limit first: the others may need it (open files, a file's size).
    const bool limits_restored = limits.restore();
    signals.restore();
    const bool fit = limits_restored && fit_for_another_case(worker);
    if (!wake_scheduler(queue, writer, wake_descriptor) || !fit) break;
  }
  tear_down_suites_of_process(writer);
  _exit(0);
}

void run_case_process(Mailbox& mailbox, std::span<const PlannedCase> plan, std::size_t index,
                      const ExecutionSettings& settings) {
  MailboxWriter writer(mailbox);
  WorkerState worker;
  run_case(writer, plan, index, settings, worker);
  tear_down_suites_of_process(writer);
  _exit(0);
}

}  // namespace kiv::harness::detail
