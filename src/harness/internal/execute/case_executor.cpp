#include "execute/case_executor.h"

#include <cerrno>

#include "execute/case_process.h"
#include "execute/executors.h"
#include "os/os_text.h"

namespace kiv::harness::detail {

bool CaseExecutor::cases_left() const {
  return waiting_for_a_process_.has_value() || control_.cases_left();
}

bool CaseExecutor::start(std::size_t index, std::unique_lock<std::mutex>& /*held*/) {
  Slot& slot = slots_[index];
  while (!slot.child.alive()) {
    std::optional<std::size_t> taken = waiting_for_a_process_;
    waiting_for_a_process_.reset();
    if (!taken) taken = control_.take();
    if (!taken) break;
    const int error = spawn(slot, *taken);
    if (error == 0) break;
    // Too many processes for now: the case waits for a running one to end.
    if (error == EAGAIN && any_alive()) {
      waiting_for_a_process_ = taken;
      return false;
    }
    noted(*taken, "could not start a process for the case: " + describe_os_error(error), {}, {});
  }
  return true;
}

void CaseExecutor::run_in_child(Slot& slot, std::optional<std::size_t> single) {
  run_case_process(*slot.mailbox, control_.plan(), *single, settings_);
}

// The result of the case whose process ended, as its entry gives it if the
// entry holds up, with the time the process measured; the only case that
// ran in the process is the one that overwrote its mailbox.
void CaseExecutor::process_ended(Slot& slot, std::optional<int> status) {
  const RunningCase running = *slot.current;
  slot.current.reset();
  const EntryRead entry = slot.mailbox->read(0, slot.seal_key);
  const CaseRecord& record = entry.record;
  switch (entry.kind) {
    case EntryRead::Kind::empty:
    case EntryRead::Kind::running:
      deliver_unfinished(slot, running, status);
      return;
    case EntryRead::Kind::done:
      if (record.plan_index != running.index || !sound_result(slot, record)) break;
      if (record.overwrote == 0) {
        deliver_entry(slot, entry);
      } else {
        slot.overwritten = true;
        noted(running.index, overwrite_note, std::chrono::nanoseconds{record.time_ns},
              output_of(slot, record));
      }
      return;
    case EntryRead::Kind::unreadable:
      break;
  }
  slot.overwritten = true;
  noted(running.index, overwrite_note, settings_.clock() - slot.forked_on_clock,
        output_of(slot, 0, UINT64_MAX));
}

std::unique_ptr<Executor> make_case_executor(RunControl& control, const SignalGuard& guard,
                                             std::size_t slots) {
  return std::make_unique<CaseExecutor>(control, guard, slots);
}

}  // namespace kiv::harness::detail
