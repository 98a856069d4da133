#include "execute/worker_executor.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "authoring/case_timeout.h"
#include "execute/case_process.h"
#include "execute/executors.h"
#include "os/os_text.h"

namespace kiv::harness::detail {
namespace {

// How often the executor looks at the mailboxes: at first, and again after
// it found a result; twice as long after each look that found none, up to
// the check interval.
constexpr std::chrono::milliseconds first_look{1};
constexpr std::chrono::milliseconds longest_look{100};

// For a case taken by a worker whose mailbox was then overwritten before
// its result was read.
constexpr std::string_view lost_note =
    "the case's result was lost: a case's process overwrote the harness's results area";

Steady::time_point time_point_of(std::int64_t nanoseconds) {
  return Steady::time_point{
      std::chrono::duration_cast<Steady::duration>(std::chrono::nanoseconds{nanoseconds})};
}

}  // namespace

std::unique_ptr<WorkerExecutor> WorkerExecutor::create(RunControl& control,
                                                       const SignalGuard& guard,
                                                       std::size_t slots) {
  WorkQueue* queue = WorkQueue::create();
  if (queue == nullptr) return nullptr;
  return std::unique_ptr<WorkerExecutor>(new WorkerExecutor(control, guard, slots, queue));
}

WorkerExecutor::WorkerExecutor(RunControl& control, const SignalGuard& guard, std::size_t slots,
                               WorkQueue* queue)
    : ProcessExecutor(control, guard, slots),
      queue_(queue),
      wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      look_interval_(first_look) {}

WorkerExecutor::~WorkerExecutor() {
  end_children();
  if (wake_ >= 0) close(wake_);
  WorkQueue::destroy(queue_);
}

void WorkerExecutor::run_in_child(Slot& slot, std::optional<std::size_t> /*single*/) {
  run_worker(*queue_, *slot.mailbox, control_.plan(), settings_, wake_);
}

// When the first worker began its first case: the time that decides
// whether more workers are worth their fork.
std::optional<Steady::time_point> WorkerExecutor::cases_began() const {
  const std::int64_t since = queue_->cases_started_ns.load(std::memory_order_acquire);
  // A worker's process may have overwritten the queue too.
  if (since <= 0 || time_point_of(since) > clock_.now()) return std::nullopt;
  return time_point_of(since);
}

bool WorkerExecutor::cases_left() const {
  return queue_->next.load() < control_.plan().size() && !queue_->stop.load() &&
         control_.takes_more();
}

bool WorkerExecutor::start(std::size_t slot, std::unique_lock<std::mutex>& /*held*/) {
  const int error = spawn(slots_[slot], std::nullopt);
  if (error == 0) return true;
  // No worker to run the cases: each fails with the reason, so that the
  // run still ends; with other workers alive, try again later.
  if (!any_alive()) {
    const std::uint64_t index = queue_->next.fetch_add(1);
    if (index < control_.plan().size()) {
      control_.announce(index);
      noted(index, "could not start a process for the case: " + describe_os_error(error), {}, {});
    }
  }
  return false;
}

void WorkerExecutor::finish() {
  if (overwrites_seen_) report_lost_results();
}

void WorkerExecutor::collect_results() {
  if (!control_.takes_more()) queue_->stop.store(true);
  const std::size_t before = collected_;
  for (Slot& slot : slots_) collect_from(slot);
  look_interval_ = collected_ != before ? first_look : std::min(look_interval_ * 2, longest_look);
}

// Reports what a worker has finished, in its order, and announces the case
// it runs now. Stops at an entry not written yet, or whose seal does not
// hold: the worker is writing it, or puts it back once the case that
// overwrote it returns (an entry that stays broken past the case timeout
// is given up). A sealed entry that does not fit what the worker was given
// ends the worker.
void WorkerExecutor::collect_from(Slot& slot) {
  if (slot.mailbox == nullptr || slot.overwritten) return;
  for (;;) {
    const EntryRead entry = slot.mailbox->read(slot.taken, slot.seal_key);
    if (entry.kind == EntryRead::Kind::unreadable) {
      unreadable(slot);
      break;
    }
    slot.unreadable_since.reset();
    if (entry.kind == EntryRead::Kind::empty) break;
    const CaseRecord& record = entry.record;
    if (slot.current ? record.plan_index != slot.current->index
                     : !announce(slot, record, entry.kind)) {
      overwritten(slot);
      break;
    }
    if (entry.kind == EntryRead::Kind::running) break;
    if (!sound_result(slot, record)) {
      overwritten(slot);
      break;
    }
    slot.current.reset();
    if (record.overwrote != 0) {
      noted(record.plan_index, overwrite_note, std::chrono::nanoseconds{record.time_ns},
            output_of(slot, record));
      overwritten(slot);
      break;
    }
    deliver_entry(slot, entry);
    ++slot.taken;
    ++collected_;
  }
  // Again, in case the process overwrote what was said before.
  if (!slot.overwritten) slot.mailbox->tell_taken(slot.taken);
}

void WorkerExecutor::unreadable(Slot& slot) {
  const auto now = clock_.now();
  if (!slot.unreadable_since) slot.unreadable_since = now;
  // The deadline of the case it runs, when it is known, else the run's.
  std::optional<std::chrono::milliseconds> deadline = settings_.case_timeout;
  if (slot.current) {
    if (const auto own = own_timeout(*control_.plan()[slot.current->index].test)) deadline = own;
  }
  if (deadline && now - *slot.unreadable_since > *deadline) lost(slot);
}

// Announces the case of a worker's entry, if the entry holds up: a case
// handed out, after the worker's last one, not reported yet; when it runs,
// the times the worker noted since it was forked.
bool WorkerExecutor::announce(Slot& slot, const CaseRecord& record, EntryRead::Kind kind) {
  const std::size_t index = record.plan_index;
  if (index >= handed_out() || control_.delivered(index) ||
      (slot.last_index && index <= *slot.last_index)) {
    return false;
  }
  RunningCase running{index, slot.forked_since, slot.forked_on_clock, record.output_begin};
  if (kind == EntryRead::Kind::running) {
    const auto since = time_point_of(record.since_ns);
    const auto started = time_point_of(record.started_ns);
    if (record.ran != 1 || record.since_ns < 0 || since < slot.forked_since ||
        since > clock_.now() || record.started_ns < 0 || started < slot.forked_on_clock ||
        started > settings_.clock()) {
      return false;
    }
    running.since = since;
    running.started_on_clock = started;
  }
  control_.announce(index);
  slot.current = running;
  slot.last_index = index;
  return true;
}

// The process of `slot` broke its mailbox: nothing more in it is
// believed, and the process is killed; another takes its place. The case
// it was running fails with `note`.
void WorkerExecutor::give_up(Slot& slot, std::string_view note) {
  slot.overwritten = true;
  overwrites_seen_ = true;
  if (slot.current) {
    const RunningCase running = *slot.current;
    slot.current.reset();
    noted(running.index, note, settings_.clock() - running.started_on_clock,
          output_of(slot, running.output_begin, UINT64_MAX));
  }
  kill_child(slot);
}

void WorkerExecutor::overwritten(Slot& slot) {
  give_up(slot, overwrite_note);
}

// The entry of the case announced last (or of the next one) is broken and
// its process will not put it back: what that case did is not known.
void WorkerExecutor::lost(Slot& slot) {
  give_up(slot, lost_note);
}

void WorkerExecutor::process_ended(Slot& slot, std::optional<int> status) {
  collect_from(slot);
  if (slot.overwritten) return;
  // Where collect_from stopped: the case the process ended in, or nothing.
  const EntryRead::Kind next = slot.mailbox->read(slot.taken, slot.seal_key).kind;
  if (next == EntryRead::Kind::unreadable || (slot.current && next != EntryRead::Kind::running)) {
    lost(slot);
  } else if (slot.current) {
    deliver_unfinished(slot, *slot.current, status);
    slot.current.reset();
    slot.mailbox->tell_taken(++slot.taken);
  }
}

// A broken entry is not between cases: the deadline of the case announced
// still holds.
bool WorkerExecutor::between_cases(const Slot& slot) const {
  return slot.mailbox->read(slot.taken, slot.seal_key).kind == EntryRead::Kind::done;
}

// Cases that a worker took and never reported, once a mailbox has been
// overwritten: their results went with it.
void WorkerExecutor::report_lost_results() {
  for (std::size_t index = 0; index < handed_out(); ++index) {
    if (control_.delivered(index)) continue;
    control_.announce(index);
    noted(index, lost_note, {}, {});
  }
}

// The cases workers have taken from the queue.
std::size_t WorkerExecutor::handed_out() const {
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(queue_->next.load(), control_.plan().size()));
}

// Waiting.

// Results pile up (a worker would wake us for them), or a newly started
// case waits to be announced.
bool WorkerExecutor::anything_to_collect() const {
  for (const Slot& slot : slots_) {
    if (slot.mailbox == nullptr || !slot.child.alive() || slot.overwritten) continue;
    const EntryState state = slot.mailbox->entry(slot.taken).state.load(std::memory_order_acquire);
    const bool piled_up = state == EntryState::done &&
                          slot.mailbox->given_hint() >= slot.taken + Mailbox::capacity / 4;
    const bool unannounced = state == EntryState::running && !slot.current;
    // Only for an entry that holds up: a broken one is waited for.
    if ((piled_up || unannounced) &&
        slot.mailbox->read(slot.taken, slot.seal_key).kind != EntryRead::Kind::unreadable) {
      return true;
    }
  }
  return false;
}

Steady::time_point WorkerExecutor::sleep_until(Steady::time_point until) const {
  return std::min(until, clock_.now() + look_interval_);
}

// Said before looking, so that a worker that gives a result after the look
// also wakes the executor.
bool WorkerExecutor::ready_to_sleep() {
  queue_->scheduler_sleeping.store(true);
  if (!anything_to_collect()) return true;
  queue_->scheduler_sleeping.store(false);
  return false;
}

void WorkerExecutor::woke() {
  queue_->scheduler_sleeping.store(false);
}

std::unique_ptr<Executor> make_worker_executor(RunControl& control, const SignalGuard& guard,
                                               std::size_t slots) {
  if (auto workers = WorkerExecutor::create(control, guard, slots)) return workers;
  return make_case_executor(control, guard, slots);
}

}  // namespace kiv::harness::detail
