#include "execute/process_runner.h"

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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "execute/case_execution.h"
#include "execute/case_mailbox.h"
#include "execute/case_process.h"
#include "os/captured_output.h"
#include "os/memory_file.h"
#include "os/os_text.h"
#include "os/stream_capture.h"
#include "report/sink.h"

namespace kiv::harness::detail {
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

constexpr std::string_view overwrite_note =
    "the case's process overwrote the harness's results area";
// For a case taken by a worker whose mailbox was then overwritten before
// its result was read.
constexpr std::string_view lost_note =
    "the case's result was lost: a case's process overwrote the harness's results area";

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

// The case a child process runs, as the scheduler announced it.
struct RunningCase {
  std::size_t index = 0;
  Steady::time_point since;             // for its deadline
  Steady::time_point started_on_clock;  // by the run's clock
  std::uint64_t output_begin = 0;
};

// One child process and what the scheduler keeps for it; slots are
// reused for the processes that replace each other.
struct Slot {
  pid_t pid = -1;  // also its process group
  int pidfd = -1;
  bool ready = false;  // the pidfd was readable at the last wake
  int capture = -1;    // the output file of its process, shared with it
  Mailbox* mailbox = nullptr;
  // The entries taken from the mailbox: the scheduler's own count, which
  // a case cannot overwrite.
  std::uint64_t taken = 0;
  Steady::time_point forked_on_clock;
  Steady::time_point forked_since;
  // The oldest unfinished case of the process, once reported as started;
  // in case mode the case the process runs.
  std::optional<RunningCase> current;
  // Worker mode: the last case a worker of the slot took (they take cases
  // in plan order).
  std::optional<std::size_t> last_index;
  // The process overwrote its mailbox: nothing more is read from it, and
  // the next process gets a new one.
  bool overwritten = false;
  // Why the scheduler killed the process (a deadline, a stop).
  std::optional<std::string> ending;
  // The case (by mailbox position) that got the long-running line.
  std::uint64_t long_line_for = UINT64_MAX;

  bool alive() const { return pid > 0; }
};

class ProcessRun {
 public:
  ProcessRun(std::span<const PlannedCase> plan, const ExecutionSettings& settings,
             RunSession& session, const SignalGuard& guard)
      : plan_(plan),
        settings_(settings),
        session_(session),
        guard_(guard),
        workers_(settings.isolation == Isolation::workers),
        slots_(std::min(settings.threads, plan.size())),
        delivered_(plan.size(), false) {}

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
    if (workers_ && overwrites_seen_) report_lost_results();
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
          finish(index, ignored_result(test));
          continue;
        }
        if (const auto error = spawn(slot, index)) not_started(index, *error);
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
          not_started(index, *error);
        }
      }
      return;
    }
  }

  // Forks a worker, or with `single` the process of that one case;
  // returns the error when that fails.
  std::optional<std::string> spawn(Slot& slot, std::optional<std::size_t> single) {
    if (slot.mailbox != nullptr && slot.overwritten) {
      Mailbox::destroy(slot.mailbox);
      slot.mailbox = nullptr;
    }
    slot.overwritten = false;
    if (slot.mailbox == nullptr && (slot.mailbox = Mailbox::create()) == nullptr) {
      return describe_os_error(errno);
    }
    slot.mailbox->reset(slot.taken);
    slot.taken = 0;
    slot.current.reset();
    if (settings_.capture) {
      // A file of its own for each process: one that the last process left
      // behind (out of its group, or not dead yet) may still write to the
      // last one's file, which no case reads any more. Everything that
      // process reported has been read from it by now.
      if (slot.capture >= 0) close(slot.capture);
      slot.capture = open_scratch_file("case-output");
      if (slot.capture < 0) return describe_os_error(errno);
      // Appending: the worker starts the file again between cases.
      fcntl(slot.capture, F_SETFL, O_APPEND);
    }
    foreign_.clear();
    foreign_mailboxes_.clear();
    for (const Slot& other : slots_) {
      if (&other == &slot) continue;
      if (other.capture >= 0) foreign_.push_back(other.capture);
      if (other.pidfd >= 0) foreign_.push_back(other.pidfd);
      if (other.mailbox != nullptr) foreign_mailboxes_.push_back(other.mailbox);
    }
    flush_every_stream();  // nothing buffered may be written twice
    slot.forked_on_clock = settings_.clock();
    slot.forked_since = Steady::now();
    if (single) slot.current = RunningCase{*single, slot.forked_since, slot.forked_on_clock, 0};
    const pid_t scheduler = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      prepare_child(
          {scheduler, settings_.capture ? slot.capture : -1, foreign_, foreign_mailboxes_});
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

  void not_started(std::size_t index, const std::string& error) {
    deliver_note(index, "could not start a process for the case: " + error, {}, {});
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
  // case it runs now; stops at the first entry that is not what a worker
  // writes.
  void collect(Slot& slot) {
    if (slot.mailbox == nullptr || slot.overwritten) return;
    for (;;) {
      MailboxEntry& entry = slot.mailbox->entry(slot.taken);
      const EntryState state = entry.state.load(std::memory_order_acquire);
      if (state == EntryState::free) {
        // Only the scheduler frees an entry it announced.
        if (slot.current) overwritten(slot);
        break;
      }
      if (state != EntryState::running && state != EntryState::done) {
        overwritten(slot);
        break;
      }
      const CaseRecord record = entry.record;  // read once, then checked
      if (slot.current ? record.plan_index != slot.current->index
                       : !announce(slot, record, state)) {
        overwritten(slot);
        break;
      }
      if (state == EntryState::running) break;
      if (!sound_result(slot, record)) {
        overwritten(slot);
        break;
      }
      slot.current.reset();
      if (record.overwrote != 0) {
        deliver_note(record.plan_index, std::string(overwrite_note),
                     std::chrono::nanoseconds{record.time_ns}, output_of(slot, record));
        overwritten(slot);
        break;
      }
      deliver_entry(slot, record, std::chrono::nanoseconds{record.time_ns});
      slot.mailbox->take(slot.taken++);
      ++collected_;
    }
    // Again, in case the process overwrote what was said before.
    if (!slot.overwritten) slot.mailbox->tell_taken(slot.taken);
  }

  // Announces the case of a worker's entry, if the entry holds up: a case
  // handed out, after the worker's last one, not reported yet; when it
  // runs, the times the worker noted since it was forked.
  bool announce(Slot& slot, const CaseRecord& record, EntryState state) {
    const std::size_t index = record.plan_index;
    if (index >= handed_out() || delivered_[index] ||
        (slot.last_index && index <= *slot.last_index)) {
      return false;
    }
    RunningCase running{index, slot.forked_since, slot.forked_on_clock, record.output_begin};
    if (state == EntryState::running) {
      const auto since = time_point_of(record.since_ns);
      const auto started = time_point_of(record.started_ns);
      if (record.ran != 1 || record.since_ns < 0 || since < slot.forked_since ||
          since > Steady::now() || record.started_ns < 0 || started < slot.forked_on_clock ||
          started > settings_.clock()) {
        return false;
      }
      running.since = since;
      running.started_on_clock = started;
    }
    session_.started(*plan_[index].test);
    slot.current = running;
    slot.last_index = index;
    return true;
  }

  // Whether a done entry reads as a worker writes one: the case as planned,
  // flags 0 or 1, a time within the process's life, an output range that
  // runs forward and texts within the area.
  bool sound_result(const Slot& slot, const CaseRecord& record) const {
    const auto flag = [](std::uint8_t value) { return value <= 1; };
    if (record.ran != (plan_[record.plan_index].run ? 1 : 0)) return false;
    if (record.ran == 0) return true;
    const auto lived = settings_.clock() - slot.forked_on_clock;
    return flag(record.failed) && flag(record.message_is_note) && flag(record.overwrote) &&
           record.time_ns >= 0 && std::chrono::nanoseconds{record.time_ns} <= lived &&
           record.output_begin <= record.output_end &&
           Mailbox::text_fits(record.message_offset, record.message_size) &&
           Mailbox::text_fits(record.report_offset, record.report_size);
  }

  // The process of `slot` overwrote its mailbox: nothing more in it is
  // believed. The case it was running fails with a note, and the process
  // is killed; another takes its place.
  void overwritten(Slot& slot) {
    slot.overwritten = true;
    overwrites_seen_ = true;
    if (slot.current) {
      const RunningCase running = *slot.current;
      slot.current.reset();
      deliver_note(running.index, std::string(overwrite_note),
                   settings_.clock() - running.started_on_clock,
                   output_of(slot, running.output_begin, UINT64_MAX));
    }
    if (slot.alive()) kill(-slot.pid, SIGKILL);
  }

  // Cases that a worker took and never reported, once a mailbox has been
  // overwritten: their results went with it.
  void report_lost_results() {
    for (std::size_t index = 0; index < handed_out(); ++index) {
      if (delivered_[index]) continue;
      session_.started(*plan_[index].test);
      deliver_note(index, std::string(lost_note), {}, {});
    }
  }

  // The cases workers have taken from the queue.
  std::size_t handed_out() const {
    return static_cast<std::size_t>(std::min<std::uint64_t>(queue_->next.load(), plan_.size()));
  }

  std::string output_of(const Slot& slot, std::uint64_t begin, std::uint64_t end) const {
    return settings_.capture ? read_captured_range(slot.capture, begin, end) : std::string();
  }
  std::string output_of(const Slot& slot, const CaseRecord& record) const {
    return output_of(slot, record.output_begin, record.output_end);
  }

  void deliver_entry(const Slot& slot, const CaseRecord& record, std::chrono::nanoseconds time) {
    const std::size_t index = record.plan_index;
    if (record.ran == 0) {
      finish(index, ignored_result(*plan_[index].test));
      return;
    }
    CaseResult result;
    result.verdict = record.failed != 0 ? Verdict::failed : Verdict::passed;
    result.message = slot.mailbox->text(record.message_offset, record.message_size);
    result.message_is_note = record.message_is_note != 0;
    result.time = time;
    result.output = output_of(slot, record);
    deliver(index, std::move(result), slot.mailbox->text(record.report_offset, record.report_size));
  }

  // A case whose process ended before it finished: what happened, after
  // what it wrote.
  void deliver_unfinished(const Slot& slot, const RunningCase& running, std::optional<int> status) {
    const std::string note = slot.ending ? *slot.ending
                             : status    ? describe_ending(*status)
                                         : "the case's process ended before the case finished";
    const TestCase& test = *plan_[running.index].test;
    Execution execution = judge_expected_failure(test, noted_failure(note));
    CaseResult result;
    result.verdict = execution.failed ? Verdict::failed : Verdict::passed;
    result.message = std::move(execution.message);
    result.message_is_note = execution.message_is_note;
    result.time = settings_.clock() - running.started_on_clock;
    result.output = output_of(slot, running.output_begin, UINT64_MAX);
    deliver(running.index, std::move(result), execution.report);
  }

  // A failure that the scheduler notes itself, after `output`; no
  // expected failure turns it into a pass.
  void deliver_note(std::size_t index, std::string note, std::chrono::nanoseconds time,
                    std::string output) {
    CaseResult result;
    result.verdict = Verdict::failed;
    result.message = std::move(note);
    result.message_is_note = true;
    result.time = time;
    result.output = std::move(output);
    const std::string report = "note: " + result.message + "\n";
    deliver(index, std::move(result), report);
  }

  // `report`: the failure report, for the case's output.
  void deliver(std::size_t index, CaseResult result, const std::string& report) {
    if (settings_.capture) {
      result.output += report;
    } else if (!report.empty()) {
      session_.uncaptured_report(report);
    }
    finish(index, std::move(result));
  }

  void finish(std::size_t index, CaseResult result) {
    delivered_[index] = true;
    session_.finished(*plan_[index].test, std::move(result));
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
      if (slot.current && !slot.overwritten) {  // its entry still says running
        deliver_unfinished(slot, *slot.current, status);
        slot.current.reset();
        slot.mailbox->take(slot.taken++);
      }
    } else {
      settle_case(slot, status);
    }
    forget(slot);
  }

  // Case mode: the result of the case whose process ended, as its entry
  // gives it if the entry holds up.
  void settle_case(Slot& slot, std::optional<int> status) {
    const RunningCase running = *slot.current;
    slot.current.reset();
    const MailboxEntry& entry = slot.mailbox->entry(0);
    const EntryState state = entry.state.load(std::memory_order_acquire);
    const CaseRecord record = entry.record;
    const auto time = settings_.clock() - slot.forked_on_clock;
    if (state == EntryState::free || state == EntryState::running) {
      deliver_unfinished(slot, running, status);
    } else if (state == EntryState::done && record.plan_index == running.index &&
               sound_result(slot, record) && record.overwrote == 0) {
      deliver_entry(slot, record, time);
    } else {
      slot.overwritten = true;
      deliver_note(running.index, std::string(overwrite_note), time,
                   output_of(slot, 0, UINT64_MAX));
    }
  }

  // The process is gone; what the slot knows of its mailbox stays until
  // the next process (an interrupted run still collects what finished).
  void forget(Slot& slot) {
    if (slot.pidfd >= 0) close(slot.pidfd);
    slot.pidfd = -1;
    slot.pid = -1;
    slot.ready = false;
    slot.ending.reset();
    slot.long_line_for = UINT64_MAX;
  }

  // Every child and its group, reaped without reporting the cases they
  // ran; the cases they announced stay announced.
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
  std::optional<Steady::time_point> running_since(const Slot& slot) const {
    if (!slot.alive() || !slot.current) return std::nullopt;
    if (workers_ && slot.mailbox->entry(slot.taken).state.load(std::memory_order_acquire) !=
                        EntryState::running) {
      return std::nullopt;
    }
    return slot.current->since;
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
      const std::uint64_t position = workers_ ? slot.taken : 0;
      if (slot.long_line_for == position) continue;
      slot.long_line_for = position;
      session_.running_long(*plan_[slot.current->index].test, settings_.long_running_after);
    }
  }

  // Waiting.

  // Results pile up (a worker would wake us for them), or a newly started
  // case waits to be announced.
  bool anything_to_collect() const {
    for (const Slot& slot : slots_) {
      if (slot.mailbox == nullptr || !slot.alive() || slot.overwritten) continue;
      const EntryState state =
          slot.mailbox->entry(slot.taken).state.load(std::memory_order_acquire);
      if (state == EntryState::done &&
          slot.mailbox->given_hint() >= slot.taken + Mailbox::capacity / 4) {
        return true;
      }
      if (state == EntryState::running && !slot.current) return true;
    }
    return false;
  }

  // When the first worker began its first case: the time that decides
  // whether more workers are worth their fork, as for threads.
  std::optional<Steady::time_point> cases_started() const {
    const std::int64_t since = queue_->cases_started_ns.load(std::memory_order_acquire);
    // A worker's process may have overwritten the queue too.
    if (since <= 0 || time_point_of(since) > Steady::now()) return std::nullopt;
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
  const ExecutionSettings& settings_;
  RunSession& session_;
  const SignalGuard& guard_;
  bool workers_;
  std::vector<Slot> slots_;
  std::vector<bool> delivered_;  // by plan index
  bool overwrites_seen_ = false;
  WorkQueue* queue_ = nullptr;  // worker mode
  int wake_ = -1;               // worker mode: the workers' wake-up counter
  std::size_t next_ = 0;        // case mode: the next case to start
  std::size_t collected_ = 0;   // worker mode: results taken from the mailboxes
  std::chrono::milliseconds look_interval_ = first_look;
  bool ramped_ = false;
  Steady::time_point last_sweep_ = Steady::now();
  std::vector<int> foreign_;
  std::vector<Mailbox*> foreign_mailboxes_;
  std::vector<pollfd> watched_;
};

}  // namespace

std::optional<CaughtSignal> run_in_processes(std::span<const PlannedCase> plan,
                                             const ExecutionSettings& settings, RunSession& session,
                                             const SignalGuard& guard) {
  return ProcessRun(plan, settings, session, guard).run();
}

}  // namespace kiv::harness::detail
