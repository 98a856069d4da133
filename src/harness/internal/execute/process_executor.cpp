#include "execute/process_executor.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "execute/case_execution.h"
#include "execute/case_process.h"
#include "execute/failure_list.h"
#include "execute/record_seal.h"
#include "os/captured_output.h"
#include "os/memory_file.h"
#include "os/os_text.h"
#include "os/stream_capture.h"
#include "report/leak_text.h"

namespace kiv::harness::detail {
namespace {

// How often the executor reaps and looks for stopped children at least.
constexpr std::chrono::milliseconds check_interval{100};
// Without pidfds, how often it looks for ended children.
constexpr std::chrono::milliseconds reap_interval{10};
// How long a process may take to end after SIGKILL before the executor
// gives up on it. SIGKILL ends a process at once, unless the kernel holds
// it in a wait nothing interrupts (a hung file system).
constexpr std::chrono::seconds kill_allowance{2};

std::string describe_ending(int status) {
  if (WIFSIGNALED(status))
    return "the case's process was killed by " + describe_signal(WTERMSIG(status));
  return "the case's process exited with status " + std::to_string(WEXITSTATUS(status)) +
         " before the case finished";
}

// An end the harness did not cause: by a signal, or an exit. Without a
// status the process is gone without a word, as after a crash.
EarlyEnd kind_of_ending(std::optional<int> status) {
  return status && WIFEXITED(*status) ? EarlyEnd::exit : EarlyEnd::crash;
}

}  // namespace

ProcessExecutor::ProcessExecutor(RunControl& control, const SignalGuard& guard, std::size_t slots)
    : control_(control),
      guard_(guard),
      settings_(control.settings()),
      clock_(*settings_.pacing_clock),
      slots_(slots),
      scheduler_(getpid()) {}

ProcessExecutor::~ProcessExecutor() {
  end_children();
  for (Slot& slot : slots_) {
    if (slot.capture >= 0) close(slot.capture);
    Mailbox::destroy(slot.mailbox);
  }
}

int ProcessExecutor::spawn(Slot& slot, std::optional<std::size_t> single) {
  if (slot.mailbox != nullptr && slot.overwritten) {
    Mailbox::destroy(slot.mailbox);
    slot.mailbox = nullptr;
  }
  slot.overwritten = false;
  if (slot.mailbox == nullptr && (slot.mailbox = Mailbox::create()) == nullptr) return errno;
  slot.seal_key = fresh_seal_key();
  slot.mailbox->reset(slot.seal_key);
  slot.unreadable_since.reset();
  slot.taken = 0;
  slot.current.reset();
  if (settings_.capture) {
    // A file of its own for each process: one that the last process left
    // behind (out of its group, or not dead yet) may still write to the
    // last one's file, which no case reads any more. Everything that
    // process reported has been read from it by now.
    if (slot.capture >= 0) close(slot.capture);
    slot.capture = open_scratch_file("case-output");
    if (slot.capture < 0) return errno;
    // Appending: the worker starts the file again between cases.
    fcntl(slot.capture, F_SETFL, O_APPEND);
  }
  // Every other descriptor is the harness's: the saved standard output,
  // report files, the signal pipe, the other children's files and pidfds.
  kept_ = settings_.program_descriptors;
  for (const int own : {settings_.capture ? slot.capture : -1, wake_descriptor()}) {
    if (own > STDERR_FILENO) kept_.push_back(own);
  }
  std::sort(kept_.begin(), kept_.end());
  foreign_mailboxes_.clear();
  for (const Slot& other : slots_) {
    if (&other != &slot && other.mailbox != nullptr) foreign_mailboxes_.push_back(other.mailbox);
  }
  flush_every_stream();  // nothing buffered may be written twice
  slot.forked_on_clock = settings_.clock();
  slot.forked_since = clock_.now();
  if (single) slot.current = RunningCase{*single, slot.forked_since, slot.forked_on_clock, 0};
  const int error = slot.child.start([&] {
    prepare_child({scheduler_, settings_.capture ? slot.capture : -1, kept_, foreign_mailboxes_});
    run_in_child(slot, single);
  });
  if (error != 0) return error;
  slot.ready = false;
  return 0;
}

std::optional<SlotCase> ProcessExecutor::running(std::size_t index) const {
  const Slot& slot = slots_[index];
  if (!slot.child.alive() || !slot.current || between_cases(slot)) return std::nullopt;
  return SlotCase{slot.current->index, slot.current->since, slot.ending.has_value()};
}

void ProcessExecutor::kill(std::size_t index, EarlyEnd how, std::string why) {
  Slot& slot = slots_[index];
  if (!slot.child.alive() || slot.ending) return;
  slot.ending = Slot::Ending{how, std::move(why)};
  kill_child(slot);
}

void ProcessExecutor::kill_child(Slot& slot) {
  if (!slot.child.alive()) return;
  if (!slot.killed_at) slot.killed_at = clock_.now();
  slot.child.kill();
}

void ProcessExecutor::collect() {
  collect_results();
  settle_processes();
}

void ProcessExecutor::stop(CaughtSignal& caught) {
  caught.processes_killed = true;
  for (const pid_t left : end_children()) caught.processes_left.push_back(left);
  collect_results();
}

std::string ProcessExecutor::output_of_stopped(std::size_t index) const {
  for (const Slot& slot : slots_) {
    // The slot keeps its last case and its capture until its next process.
    if (slot.current && slot.current->index == index) {
      return output_of(slot, slot.current->output_begin, UINT64_MAX);
    }
  }
  return {};
}

bool ProcessExecutor::any_alive() const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [](const Slot& slot) { return slot.child.alive(); });
}

// Results.

std::string ProcessExecutor::output_of(const Slot& slot, std::uint64_t begin,
                                       std::uint64_t end) const {
  return settings_.capture ? read_captured_range(slot.capture, begin, end) : std::string();
}

std::string ProcessExecutor::output_of(const Slot& slot, const CaseRecord& record) const {
  return output_of(slot, record.output_begin, record.output_end);
}

// A done entry as a child writes one: the case as planned, flags 0 or 1, a
// time within the process's life, an output range that runs forward and
// texts within the area.
bool ProcessExecutor::sound_result(const Slot& slot, const CaseRecord& record) const {
  const auto flag = [](std::uint8_t value) { return value <= 1; };
  if (record.ran != (control_.plan()[record.plan_index].run ? 1 : 0)) return false;
  if (record.ran == 0) return true;
  const auto lived = settings_.clock() - slot.forked_on_clock;
  return flag(record.failed) && flag(record.message_is_note) && flag(record.overwrote) &&
         flag(record.skipped) && !(record.skipped != 0 && record.failed != 0) &&
         record.time_ns >= 0 && std::chrono::nanoseconds{record.time_ns} <= lived &&
         record.output_begin <= record.output_end &&
         Mailbox::text_fits(record.message_offset, record.message_size) &&
         Mailbox::text_fits(record.report_offset, record.report_size) &&
         Mailbox::text_fits(record.sections_offset, record.sections_size) &&
         Mailbox::text_fits(record.failures_offset, record.failures_size) &&
         Mailbox::text_fits(record.leaks_offset, record.leaks_size);
}

void ProcessExecutor::deliver_entry(const Slot& slot, const EntryRead& entry) {
  const CaseRecord& record = entry.record;
  const std::size_t index = record.plan_index;
  if (record.ran == 0) {
    control_.finished(index, ignored_result(*control_.plan()[index].test), {});
    return;
  }
  CaseResult result;
  result.verdict = record.failed != 0    ? Verdict::failed
                   : record.skipped != 0 ? Verdict::ignored
                                         : Verdict::passed;
  result.message = entry.message;
  if (record.failed != 0) result.failures = decoded_failures(entry.failures);
  result.message_is_note = record.message_is_note != 0;
  if (record.failed != 0) result.section_failures = decode_section_failures(entry.sections);
  result.time = std::chrono::nanoseconds{record.time_ns};
  result.output = output_of(slot, record);
  std::string report = entry.report;
  result.leaked = decode_leaked_processes(entry.leaks);
  if (settings_.leaks_fail && !result.leaked.empty() && result.verdict != Verdict::failed) {
    // The leak is the case's one failure: a skip's reason goes with it.
    const std::string note = leak_note(result.leaked);
    result.verdict = Verdict::failed;
    result.early_end = EarlyEnd::leak;
    result.message_is_note = true;
    result.message = note;
    result.failures = {{"", note}};
    report += "note: " + note + "\n";
  }
  control_.finished(index, std::move(result), report);
}

void ProcessExecutor::deliver_unfinished(const Slot& slot, const RunningCase& running,
                                         std::optional<int> status) {
  std::string note = slot.ending ? slot.ending->note
                     : status    ? describe_ending(*status)
                                 : "the case's process ended before the case finished";
  const EarlyEnd how = slot.ending ? slot.ending->how : kind_of_ending(status);
  control_.ended_early(running.index, how, std::move(note),
                       settings_.clock() - running.started_on_clock,
                       output_of(slot, running.output_begin, UINT64_MAX));
}

void ProcessExecutor::noted(std::size_t index, std::string_view note, std::chrono::nanoseconds time,
                            std::string output) {
  control_.noted(index, std::string(note), time, std::move(output));
}

// Ended processes.

void ProcessExecutor::settle_processes() {
  const auto now = clock_.now();
  const bool sweep = now - last_sweep_ >= check_interval;
  if (sweep) last_sweep_ = now;
  for (Slot& slot : slots_) {
    if (!slot.child.alive() || !(sweep || slot.ready || slot.child.pidfd() < 0)) continue;
    slot.ready = false;
    check(slot, sweep);
  }
  for (Slot& slot : slots_) {
    if (!slot.child.alive() || !slot.killed_at || now - *slot.killed_at < kill_allowance) continue;
    check(slot, false);  // once more, in case it has just ended
    if (slot.child.alive()) leave_behind(slot);
  }
}

void ProcessExecutor::check(Slot& slot, bool stops) {
  const ForkedChild::Change change = slot.child.poll(stops);
  switch (change.kind) {
    case ForkedChild::Change::Kind::none:
      return;
    case ForkedChild::Change::Kind::stopped:
      if (!slot.ending) {
        slot.ending = Slot::Ending{EarlyEnd::stopped, "the case's process was stopped by " +
                                                          describe_signal(change.signal) +
                                                          ", and the harness killed it"};
      }
      kill_child(slot);
      return;
    case ForkedChild::Change::Kind::ended:
      ended(slot, change.status);
      return;
  }
}

// Whatever the case left running in its group went with it (poll).
void ProcessExecutor::ended(Slot& slot, std::optional<int> status) {
  process_ended(slot, status);
  std::string how = "its process ended";
  if (status) {
    how = WIFSIGNALED(*status)
              ? "its process was killed by " + describe_signal(WTERMSIG(*status))
              : "its process exited with status " + std::to_string(WEXITSTATUS(*status));
  }
  settle_tear_downs(slot, slot.ending ? slot.ending->note : how);
  forget(slot);
}

// A note that does not hold up is a failure of the run too: the process
// may have failed a tear-down and broken the note.
void ProcessExecutor::settle_tear_downs(const Slot& slot, const std::string& how) {
  if (slot.mailbox == nullptr || slot.overwritten) return;
  TearDownNote note = slot.mailbox->read_tear_down(slot.seal_key);
  switch (note.kind) {
    case TearDownNote::Kind::none:
      return;
    case TearDownNote::Kind::unreadable:
      control_.run_failed(
          "the suite tear-downs of a case's process could not be told: a tear-down overwrote "
          "the harness's results area");
      return;
    case TearDownNote::Kind::running:
      for (std::size_t i = 1; i < note.texts.size(); ++i) {
        control_.run_failed(std::move(note.texts[i]));
      }
      control_.run_failed("the suite tear-down of fixture " + note.texts.front() +
                          " did not finish: " + how);
      return;
    case TearDownNote::Kind::done:
      for (std::string& failure : note.texts) control_.run_failed(std::move(failure));
      return;
  }
}

void ProcessExecutor::leave_behind(Slot& slot) {
  Slot::Ending ending = slot.ending.value_or(
      Slot::Ending{EarlyEnd::harness, "the harness killed the case's process"});
  ending.note += "; the process (pid " + std::to_string(slot.child.pid()) + ") had not ended " +
                 std::to_string(kill_allowance.count()) + " s after SIGKILL, and was left behind";
  slot.ending = std::move(ending);
  process_ended(slot, std::nullopt);
  settle_tear_downs(slot, slot.ending->note);
  // Nothing more is read from what it shares; the next process of the
  // slot gets a mailbox of its own.
  Mailbox::destroy(slot.mailbox);
  slot.mailbox = nullptr;
  forget(slot);
}

void ProcessExecutor::forget(Slot& slot) {
  slot.child.forget();
  slot.ready = false;
  slot.ending.reset();
  slot.killed_at.reset();
}

// All are killed before any is waited for, so that they end together.
std::vector<pid_t> ProcessExecutor::end_children() {
  for (Slot& slot : slots_) kill_child(slot);
  // A wait of the system: by its clock.
  const auto deadline = Steady::now() + kill_allowance;
  std::vector<pid_t> left;
  for (Slot& slot : slots_) {
    if (!slot.child.alive()) continue;
    const pid_t pid = slot.child.pid();
    if (!slot.child.reap_by(deadline)) left.push_back(pid);
    forget(slot);
  }
  return left;
}

// Waiting.

void ProcessExecutor::wait(std::unique_lock<std::mutex>& held, Steady::time_point until) {
  const auto now = clock_.now();
  for (const Slot& slot : slots_) {
    if (!slot.child.alive()) continue;
    if (slot.child.pidfd() < 0) until = std::min(until, now + reap_interval);
    if (slot.killed_at) until = std::min(until, *slot.killed_at + kill_allowance);
  }
  until = sleep_until(until);
  const int timeout = static_cast<int>(clock_.system_timeout(until).count());
  if (!ready_to_sleep()) return;
  watched_.clear();
  watched_.push_back({guard_.wake_descriptor(), POLLIN, 0});
  watched_.push_back({wake_descriptor(), POLLIN, 0});
  for (const Slot& slot : slots_) watched_.push_back({slot.child.pidfd(), POLLIN, 0});
  held.unlock();
  const int ready = poll(watched_.data(), watched_.size(), timeout);
  held.lock();
  woke();
  if (ready <= 0) return;
  if (watched_[1].revents != 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(wake_descriptor(), &count, sizeof count);
  }
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (watched_[i + 2].revents != 0) slots_[i].ready = true;
  }
}

}  // namespace kiv::harness::detail
