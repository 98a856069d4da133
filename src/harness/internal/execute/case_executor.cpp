#include "execute/case_executor.h"

#include "execute/case_process.h"

namespace kiv::harness::detail {
namespace {}  // namespace

bool CaseExecutor::start(std::size_t index, std::unique_lock<std::mutex>& /*held*/) {
  Slot& slot = slots_[index];
  while (!slot.child.alive()) {
    const auto taken = control_.take();
    if (!taken) break;
    if (const auto error = spawn(slot, *taken)) {
      noted(*taken, "could not start a process for the case: " + *error, {}, {});
    }
  }
  return true;
}

void CaseExecutor::run_in_child(Slot& slot, std::optional<std::size_t> single) {
  run_case_process(*slot.mailbox, control_.plan(), *single, settings_);
}

// The result of the case whose process ended, as its entry gives it if the
// entry holds up.
void CaseExecutor::process_ended(Slot& slot, std::optional<int> status) {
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
    noted(running.index, overwrite_note, time, output_of(slot, 0, UINT64_MAX));
  }
}

}  // namespace kiv::harness::detail
