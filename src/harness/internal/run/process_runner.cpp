#include "run/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "report/sink.h"
#include "run/case_execution.h"
#include "run/case_mailbox.h"
#include "run/case_process.h"
#include "run/memory_file.h"

namespace harness {
namespace {

using Steady = std::chrono::steady_clock;

// How often the scheduler wakes at least: to send gathered console text
// and to look for children stopped by a signal.
constexpr std::chrono::milliseconds check_interval{100};
// Without pidfds, how often it looks for ended children.
constexpr std::chrono::milliseconds reap_interval{10};
// How often it looks at the workers' mailboxes: at first, and again after
// it found a result; twice as long after each look that found none.
constexpr std::chrono::milliseconds first_look{1};
// Forking a worker costs about as much as a few hundred trivial cases; a
// run that one worker finishes this soon is left to it.
constexpr std::chrono::milliseconds ramp_up_delay{1};

std::string describe_ending(int status) {
  if (WIFSIGNALED(status))
    return "the case's process was killed by " + describe_signal(WTERMSIG(status));
  return "the case's process exited with status " + std::to_string(WEXITSTATUS(status)) +
         " before the case finished";
}

// "timed out after 2 s", "timed out after 0.25 s".
std::string timeout_note(std::chrono::milliseconds timeout) {
  const auto milliseconds = timeout.count();
  std::string seconds = std::to_string(milliseconds / 1000);
  if (const auto fraction = milliseconds % 1000; fraction != 0) {
    std::string digits = std::to_string(1000 + fraction).substr(1);
    digits.erase(digits.find_last_not_of('0') + 1);
    seconds += "." + digits;
  }
  return "timed out after " + seconds + " s";
}

// The bytes [begin, end) of a capture file, as far as it reaches.
// Readable when the process ends; -1 where the kernel has none.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

Steady::time_point time_point_of(std::int64_t nanoseconds) {
  return Steady::time_point{
      std::chrono::duration_cast<Steady::duration>(std::chrono::nanoseconds{nanoseconds})};
}

// One child process and what the scheduler keeps for it; slots are
// reused for the processes that replace each other.
struct Slot {
  pid_t pid = -1;  // also its process group
  int pidfd = -1;
  bool ready = false;  // the pidfd was readable at the last wake
  int capture = -1;    // the output file, shared with the child
  Mailbox* mailbox = nullptr;
  // Case mode: the case the process runs and when it was forked.
  std::size_t plan_index = 0;
  Steady::time_point forked_on_clock;
  Steady::time_point forked_since;
  // The oldest unfinished case of the process has been reported as started.
  bool announced = false;
  // Why the scheduler killed the process (a deadline, a stop).
  std::optional<std::string> ending;
  // The case (by mailbox position) that got the long-running line.
  std::uint64_t long_line_for = UINT64_MAX;

  bool alive() const { return pid > 0; }
};

class ProcessRun {
 public:
  ProcessRun(std::span<const PlannedCase> plan, const Settings& settings, RunSession& session,
             const SignalGuard& guard)
      : plan_(plan),
        settings_(settings),
        session_(session),
        guard_(guard),
        workers_(settings.isolation == Isolation::workers),
        slots_(std::min(settings.threads, plan.size())) {}

  ~ProcessRun() {
    kill_all();
    for (Slot& slot : slots_) {
      if (slot.capture >= 0) close(slot.capture);
      Mailbox::destroy(slot.mailbox);
    }
    if (wake_ >= 0) close(wake_);
    WorkQueue::destroy(queue_);
  }

  ProcessRun(const ProcessRun&) = delete;
  ProcessRun& operator=(const ProcessRun&) = delete;

  std::optional<CaughtSignal> run() {
    if (plan_.empty()) return std::nullopt;
    if (workers_) {
      queue_ = WorkQueue::create();
      workers_ = queue_ != nullptr;  // without shared memory, a process per case
      wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    for (;;) {
      if (const auto caught = guard_.caught()) {
        kill_all();
        collect_all();
        return caught;
      }
      collect_all();
      settle_processes();
      enforce_deadlines();
      report_long_running();
      session_.flush_if_due();
      start_processes();
      if (std::none_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.alive(); })) {
        break;
      }
      wait();
    }
    return std::nullopt;
  }

 private:
  // Starting processes.

  bool more_to_take() const {
    if (workers_) return queue_->next.load() < plan_.size() && !queue_->stop.load();
    return next_ < plan_.size() && session_.may_start_more();
  }

  void start_processes() {
    if (workers_ && !session_.may_start_more()) queue_->stop.store(true);
    if (!more_to_take()) return;
    if (workers_) {
      start_workers();
      return;
    }
    for (Slot& slot : slots_) {
      while (!slot.alive() && more_to_take()) {
        const std::size_t index = next_++;
        const TestCase& test = *plan_[index].test;
        session_.started(test);
        if (!plan_[index].run) {
          session_.finished(test, ignored_result(test));
          continue;
        }
        slot.plan_index = index;
        if (const auto error = spawn(slot, index)) not_started(test, *error);
      }
    }
  }

  void start_workers() {
    const auto started = cases_started();
    const bool ramped = ramped_ || (started && Steady::now() - *started >= ramp_up_delay);
    ramped_ = ramped;
    for (std::size_t i = 0; i < slots_.size() && more_to_take(); ++i) {
      Slot& slot = slots_[i];
      if (slot.alive() || (i > 0 && !ramped)) continue;
      const auto error = spawn(slot, std::nullopt);
      if (!error) continue;
      // No worker to run the cases: each fails with the reason, so that
      // the run still ends; with other workers alive, try again later.
      if (std::none_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.alive(); })) {
        const std::uint64_t index = queue_->next.fetch_add(1);
        if (index < plan_.size()) {
          session_.started(*plan_[index].test);
          not_started(*plan_[index].test, *error);
        }
      }
      return;
    }
  }

  // Forks a worker, or with `single` the process of that one case;
  // returns the error when that fails.
  std::optional<std::string> spawn(Slot& slot, std::optional<std::size_t> single) {
    if (slot.mailbox == nullptr && (slot.mailbox = Mailbox::create()) == nullptr) {
      return describe_os_error(errno);
    }
    slot.mailbox->reset();
    slot.announced = single.has_value();
    if (settings_.capture) {
      if (slot.capture < 0) {
        slot.capture = open_memory_file("case-output");
        if (slot.capture < 0) return describe_os_error(errno);
        // Appending: the worker starts the file again between cases.
        fcntl(slot.capture, F_SETFL, O_APPEND);
      } else if (ftruncate(slot.capture, 0) != 0) {
        return describe_os_error(errno);
      }
    }
    foreign_.clear();
    for (const Slot& other : slots_) {
      if (&other == &slot) continue;
      if (other.capture >= 0) foreign_.push_back(other.capture);
      if (other.pidfd >= 0) foreign_.push_back(other.pidfd);
    }
    std::cout.flush();
    std::fflush(nullptr);  // nothing buffered may be written twice
    slot.forked_on_clock = settings_.clock();
    slot.forked_since = Steady::now();
    const pid_t scheduler = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      prepare_child({scheduler, settings_.capture ? slot.capture : -1, foreign_});
      if (single) run_case_process(*slot.mailbox, plan_, *single, settings_);
      run_worker(*queue_, *slot.mailbox, plan_, settings_, wake_);
    }
    if (pid < 0) return describe_os_error(errno);
    setpgid(pid, pid);  // as the child does: whichever runs first
    slot.pid = pid;
    slot.pidfd = open_pidfd(pid);
    slot.ready = false;
    return std::nullopt;
  }

  void not_started(const TestCase& test, const std::string& error) {
    CaseResult result;
    result.verdict = Verdict::failed;
    result.message = "could not start a process for the case: " + error;
    result.message_is_note = true;
    const std::string report = "note: " + result.message + "\n";
    deliver(test, std::move(result), report);
  }

  // Results.

  void collect_all() {
    if (!workers_) return;
    const std::size_t before = collected_;
    for (Slot& slot : slots_) collect(slot);
    look_interval_ =
        collected_ != before ? first_look : std::min(look_interval_ * 2, check_interval);
  }

  // Reports what a worker has finished, in its order, and announces the
  // case it runs now.
  void collect(Slot& slot) {
    if (slot.mailbox == nullptr) return;
    for (;;) {
      MailboxEntry& entry = slot.mailbox->oldest();
      const EntryState state = entry.state.load(std::memory_order_acquire);
      if (state == EntryState::free) return;
      if (!slot.announced) {
        session_.started(*plan_[entry.plan_index].test);
        slot.announced = true;
      }
      if (state == EntryState::running) return;
      deliver_entry(slot, entry, std::chrono::nanoseconds{entry.time_ns});
      slot.mailbox->take();
      slot.announced = false;
      ++collected_;
    }
  }

  void deliver_entry(const Slot& slot, const MailboxEntry& entry, std::chrono::nanoseconds time) {
    const TestCase& test = *plan_[entry.plan_index].test;
    if (!entry.ran) {
      session_.finished(test, ignored_result(test));
      return;
    }
    CaseResult result;
    result.verdict = entry.failed ? Verdict::failed : Verdict::passed;
    result.message = slot.mailbox->text(entry.message_offset, entry.message_size);
    result.message_is_note = entry.message_is_note;
    result.time = time;
    if (settings_.capture) {
      result.output = read_file_range(slot.capture, entry.output_begin, entry.output_end);
    }
    deliver(test, std::move(result), slot.mailbox->text(entry.report_offset, entry.report_size));
  }

  // A case whose process ended before it finished: what happened, after
  // what it wrote from `output_begin` on.
  void deliver_unfinished(const Slot& slot, const TestCase& test, std::uint64_t output_begin,
                          std::chrono::nanoseconds time, std::optional<int> status) {
    const std::string note = slot.ending ? *slot.ending
                             : status    ? describe_ending(*status)
                                         : "the case's process ended before the case finished";
    Execution execution = judge_expected_failure(test, noted_failure(note));
    CaseResult result;
    result.verdict = execution.failed ? Verdict::failed : Verdict::passed;
    result.message = std::move(execution.message);
    result.message_is_note = execution.message_is_note;
    result.time = time;
    if (settings_.capture) result.output = read_file_range(slot.capture, output_begin, UINT64_MAX);
    deliver(test, std::move(result), execution.report);
  }

  // `report`: the failure report, for the case's output.
  void deliver(const TestCase& test, CaseResult result, const std::string& report) {
    if (settings_.capture) {
      result.output += report;
    } else if (!report.empty()) {
      session_.uncaptured_report(report);
    }
    session_.finished(test, std::move(result));
  }

  // Ended processes.

  void settle_processes() {
    const auto now = Steady::now();
    const bool sweep = now - last_sweep_ >= check_interval;
    if (sweep) last_sweep_ = now;
    for (Slot& slot : slots_) {
      if (!slot.alive() || !(sweep || slot.ready || slot.pidfd < 0)) continue;
      slot.ready = false;
      check(slot, sweep);
    }
  }

  // Reaps the slot's process if it ended; with `stops`, also kills one
  // that a signal has stopped, which nothing would ever continue.
  void check(Slot& slot, bool stops) {
    int status = 0;
    const pid_t got = waitpid(slot.pid, &status, WNOHANG | (stops ? WUNTRACED : 0));
    if (got == 0 || (got < 0 && errno == EINTR)) return;
    if (got > 0 && WIFSTOPPED(status)) {
      if (!slot.ending) {
        slot.ending = "the case's process was stopped by " + describe_signal(WSTOPSIG(status)) +
                      ", and the harness killed it";
      }
      kill(-slot.pid, SIGKILL);
      return;
    }
    ended(slot, got > 0 ? std::optional<int>{status} : std::nullopt);
  }

  void ended(Slot& slot, std::optional<int> status) {
    // Whatever the case left running in its group goes with it.
    kill(-slot.pid, SIGKILL);
    if (workers_) {
      collect(slot);
      MailboxEntry& entry = slot.mailbox->oldest();
      if (entry.state.load(std::memory_order_acquire) == EntryState::running) {
        const auto time = settings_.clock() - time_point_of(entry.started_ns);
        deliver_unfinished(slot, *plan_[entry.plan_index].test, entry.output_begin, time, status);
        slot.mailbox->take();
      }
    } else {
      const auto time = settings_.clock() - slot.forked_on_clock;
      const MailboxEntry& entry = slot.mailbox->oldest();
      if (entry.state.load(std::memory_order_acquire) == EntryState::done) {
        deliver_entry(slot, entry, time);
      } else {
        deliver_unfinished(slot, *plan_[slot.plan_index].test, 0, time, status);
      }
    }
    forget(slot);
  }

  void forget(Slot& slot) {
    if (slot.pidfd >= 0) close(slot.pidfd);
    slot.pidfd = -1;
    slot.pid = -1;
    slot.ready = false;
    slot.announced = false;
    slot.ending.reset();
    slot.long_line_for = UINT64_MAX;
  }

  // Every child and its group, reaped without reporting the cases they ran.
  void kill_all() {
    for (Slot& slot : slots_) {
      if (!slot.alive()) continue;
      kill(-slot.pid, SIGKILL);
      while (waitpid(slot.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      forget(slot);
    }
  }

  // Deadlines and the long-running line.

  // When the case the slot's process runs now started; none between cases.
  std::optional<Steady::time_point> running_since(Slot& slot) const {
    if (!slot.alive()) return std::nullopt;
    if (!workers_) return slot.forked_since;
    const MailboxEntry& entry = slot.mailbox->oldest();
    if (entry.state.load(std::memory_order_acquire) != EntryState::running) return std::nullopt;
    return time_point_of(entry.since_ns);
  }

  const TestCase& running_case(Slot& slot) const {
    return *plan_[workers_ ? slot.mailbox->oldest().plan_index : slot.plan_index].test;
  }

  void enforce_deadlines() {
    if (!settings_.case_timeout) return;
    const auto now = Steady::now();
    for (Slot& slot : slots_) {
      const auto since = running_since(slot);
      if (!since || slot.ending || *since + *settings_.case_timeout > now) continue;
      slot.ending = timeout_note(*settings_.case_timeout);
      kill(-slot.pid, SIGKILL);
    }
  }

  void report_long_running() {
    if (settings_.threads <= 1) return;
    const auto now = Steady::now();
    for (Slot& slot : slots_) {
      const auto since = running_since(slot);
      if (!since || *since + settings_.long_running_after > now) continue;
      const std::uint64_t position = workers_ ? slot.mailbox->taken() : 0;
      if (slot.long_line_for == position) continue;
      slot.long_line_for = position;
      session_.running_long(running_case(slot), settings_.long_running_after);
    }
  }

  // Waiting.

  // Results pile up (a worker would wake us for them), or a newly started
  // case waits to be announced.
  bool anything_to_collect() const {
    for (const Slot& slot : slots_) {
      if (slot.mailbox == nullptr || !slot.alive()) continue;
      if (slot.mailbox->waiting() >= Mailbox::capacity / 4) return true;
      const EntryState state = slot.mailbox->oldest().state.load(std::memory_order_acquire);
      if (state == EntryState::running && !slot.announced) return true;
    }
    return false;
  }

  // When the first worker began its first case: the time that decides
  // whether more workers are worth their fork, as for threads.
  std::optional<Steady::time_point> cases_started() const {
    const std::int64_t since = queue_->cases_started_ns.load(std::memory_order_acquire);
    if (since == 0) return std::nullopt;
    return time_point_of(since);
  }

  int wait_milliseconds() {
    const auto now = Steady::now();
    auto wake = now + check_interval;
    for (Slot& slot : slots_) {
      if (!slot.alive()) continue;
      if (slot.pidfd < 0) wake = std::min(wake, now + reap_interval);
      const auto since = running_since(slot);
      if (!since) continue;
      if (settings_.case_timeout && !slot.ending) {
        wake = std::min(wake, *since + *settings_.case_timeout);
      }
      if (settings_.threads > 1) wake = std::min(wake, *since + settings_.long_running_after);
    }
    if (workers_ && !ramped_ && more_to_take()) {
      const auto started = cases_started();
      wake = std::min(wake, started ? *started + ramp_up_delay : now + ramp_up_delay);
    }
    if (workers_) wake = std::min(wake, now + look_interval_);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now);
    return static_cast<int>(std::max<std::int64_t>(wait.count(), 0));
  }

  void wait() {
    const int timeout = wait_milliseconds();
    if (workers_) {
      // Said before looking, so that a worker that gives a result after
      // the look also wakes us.
      queue_->scheduler_sleeping.store(true);
      if (anything_to_collect()) {
        queue_->scheduler_sleeping.store(false);
        return;
      }
    }
    watched_.clear();
    watched_.push_back({guard_.wake_descriptor(), POLLIN, 0});
    watched_.push_back({workers_ ? wake_ : -1, POLLIN, 0});
    for (const Slot& slot : slots_) watched_.push_back({slot.pidfd, POLLIN, 0});
    const int ready = poll(watched_.data(), watched_.size(), timeout);
    if (workers_) queue_->scheduler_sleeping.store(false);
    if (ready <= 0) return;
    if (watched_[1].revents != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = read(wake_, &count, sizeof count);
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (watched_[i + 2].revents != 0) slots_[i].ready = true;
    }
  }

  std::span<const PlannedCase> plan_;
  const Settings& settings_;
  RunSession& session_;
  const SignalGuard& guard_;
  bool workers_;
  std::vector<Slot> slots_;
  WorkQueue* queue_ = nullptr;  // worker mode
  int wake_ = -1;               // worker mode: the workers' wake-up counter
  std::size_t next_ = 0;        // case mode: the next case to start
  std::size_t collected_ = 0;   // worker mode: results taken from the mailboxes
  std::chrono::milliseconds look_interval_ = first_look;
  bool ramped_ = false;
  Steady::time_point last_sweep_ = Steady::now();
  std::vector<int> foreign_;
  std::vector<pollfd> watched_;
};

}  // namespace

std::optional<CaughtSignal> run_in_processes(std::span<const PlannedCase> plan,
                                             const Settings& settings, RunSession& session,
                                             const SignalGuard& guard) {
  return ProcessRun(plan, settings, session, guard).run();
}

}  // namespace harness
