#include "execute/process_executor.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "execute/case_execution.h"
#include "execute/case_process.h"
#include "os/captured_output.h"
#include "os/memory_file.h"
#include "os/os_text.h"
#include "os/stream_capture.h"

namespace kiv::harness::detail {
namespace {

// How often the executor reaps and looks for stopped children at least.
constexpr std::chrono::milliseconds check_interval{100};
// Without pidfds, how often it looks for ended children.
constexpr std::chrono::milliseconds reap_interval{10};

std::string describe_ending(int status) {
  if (WIFSIGNALED(status))
    return "the case's process was killed by " + describe_signal(WTERMSIG(status));
  return "the case's process exited with status " + std::to_string(WEXITSTATUS(status)) +
         " before the case finished";
}

}  // namespace

ProcessExecutor::ProcessExecutor(RunControl& control, const SignalGuard& guard, std::size_t slots)
    : control_(control),
      guard_(guard),
      settings_(control.settings()),
      slots_(slots),
      scheduler_(getpid()) {}

ProcessExecutor::~ProcessExecutor() {
  end_children();
  for (Slot& slot : slots_) {
    if (slot.capture >= 0) close(slot.capture);
    Mailbox::destroy(slot.mailbox);
  }
}

std::optional<std::string> ProcessExecutor::spawn(Slot& slot, std::optional<std::size_t> single) {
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
    if (other.child.pidfd() >= 0) foreign_.push_back(other.child.pidfd());
    if (other.mailbox != nullptr) foreign_mailboxes_.push_back(other.mailbox);
  }
  flush_every_stream();  // nothing buffered may be written twice
  slot.forked_on_clock = settings_.clock();
  slot.forked_since = Steady::now();
  if (single) slot.current = RunningCase{*single, slot.forked_since, slot.forked_on_clock, 0};
  const int error = slot.child.start([&] {
    prepare_child(
        {scheduler_, settings_.capture ? slot.capture : -1, foreign_, foreign_mailboxes_});
    run_in_child(slot, single);
  });
  if (error != 0) return describe_os_error(error);
  slot.ready = false;
  return std::nullopt;
}

std::optional<SlotCase> ProcessExecutor::running(std::size_t index) const {
  const Slot& slot = slots_[index];
  if (!slot.child.alive() || !slot.current || between_cases(slot)) return std::nullopt;
  return SlotCase{slot.current->index, slot.current->since, slot.ending.has_value()};
}

void ProcessExecutor::kill(std::size_t index, std::string why) {
  Slot& slot = slots_[index];
  if (!slot.child.alive() || slot.ending) return;
  slot.ending = std::move(why);
  slot.child.kill_group();
}

void ProcessExecutor::collect() {
  collect_results();
  settle_processes();
}

void ProcessExecutor::stop(CaughtSignal& /*caught*/) {
  end_children();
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
         record.time_ns >= 0 && std::chrono::nanoseconds{record.time_ns} <= lived &&
         record.output_begin <= record.output_end &&
         Mailbox::text_fits(record.message_offset, record.message_size) &&
         Mailbox::text_fits(record.report_offset, record.report_size);
}

void ProcessExecutor::deliver_entry(const Slot& slot, const CaseRecord& record,
                                    std::chrono::nanoseconds time) {
  const std::size_t index = record.plan_index;
  if (record.ran == 0) {
    control_.finished(index, ignored_result(*control_.plan()[index].test), {});
    return;
  }
  CaseResult result;
  result.verdict = record.failed != 0 ? Verdict::failed : Verdict::passed;
  result.message = slot.mailbox->text(record.message_offset, record.message_size);
  result.message_is_note = record.message_is_note != 0;
  result.time = time;
  result.output = output_of(slot, record);
  control_.finished(index, std::move(result),
                    slot.mailbox->text(record.report_offset, record.report_size));
}

void ProcessExecutor::deliver_unfinished(const Slot& slot, const RunningCase& running,
                                         std::optional<int> status) {
  std::string note = slot.ending ? *slot.ending
                     : status    ? describe_ending(*status)
                                 : "the case's process ended before the case finished";
  control_.ended_early(running.index, std::move(note), settings_.clock() - running.started_on_clock,
                       output_of(slot, running.output_begin, UINT64_MAX));
}

void ProcessExecutor::noted(std::size_t index, std::string_view note, std::chrono::nanoseconds time,
                            std::string output) {
  control_.noted(index, std::string(note), time, std::move(output));
}

// Ended processes.

void ProcessExecutor::settle_processes() {
  const auto now = Steady::now();
  const bool sweep = now - last_sweep_ >= check_interval;
  if (sweep) last_sweep_ = now;
  for (Slot& slot : slots_) {
    if (!slot.child.alive() || !(sweep || slot.ready || slot.child.pidfd() < 0)) continue;
    slot.ready = false;
    check(slot, sweep);
  }
}

void ProcessExecutor::check(Slot& slot, bool stops) {
  const ForkedChild::Change change = slot.child.poll(stops);
  switch (change.kind) {
    case ForkedChild::Change::Kind::none:
      return;
    case ForkedChild::Change::Kind::stopped:
      if (!slot.ending) {
        slot.ending = "the case's process was stopped by " + describe_signal(change.signal) +
                      ", and the harness killed it";
      }
      slot.child.kill_group();
      return;
    case ForkedChild::Change::Kind::ended:
      ended(slot, change.status);
      return;
  }
}

void ProcessExecutor::ended(Slot& slot, std::optional<int> status) {
  // Whatever the case left running in its group goes with it.
  slot.child.kill_group();
  process_ended(slot, status);
  forget(slot);
}

void ProcessExecutor::forget(Slot& slot) {
  slot.child.forget();
  slot.ready = false;
  slot.ending.reset();
}

void ProcessExecutor::end_children() {
  for (Slot& slot : slots_) {
    if (!slot.child.alive()) continue;
    slot.child.end();
    forget(slot);
  }
}

// Waiting.

void ProcessExecutor::wait(std::unique_lock<std::mutex>& held, Steady::time_point until) {
  const auto now = Steady::now();
  for (const Slot& slot : slots_) {
    if (slot.child.alive() && slot.child.pidfd() < 0) until = std::min(until, now + reap_interval);
  }
  until = sleep_until(until);
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
  const int timeout = static_cast<int>(std::max<std::int64_t>(wait.count(), 0));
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
