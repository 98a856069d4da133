// The child's side of the process modes: setting up a forked process and
// running cases in it, each result left in the child's mailbox. A worker
// takes cases from the shared queue one after another until none is left;
// a case process runs the one case it was forked for.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <span>

#include "config/slices.h"
#include "execute/case_mailbox.h"
#include "plan/selection.h"

namespace kiv::harness::detail {

struct ChildSetup {
  pid_t scheduler = 0;
  int capture = -1;  // the case output file; -1 without capture
  // The descriptors above standard error that the child keeps, in order
  // (the program's own and those it needs); it closes every other.
  std::span<const int> kept_descriptors;
  // The scheduler's mailboxes for its other children.
  std::span<Mailbox* const> foreign_mailboxes;
};

// Everything before the first case, in a child that is in a process group
// of its own already: none of the harness's descriptors, the signal
// settings from before the run, death with the scheduler, no core files,
// no mapping of the other children's mailboxes, the capture file as
// standard output and error, and a mark on any copy a case forks of it.
void prepare_child(const ChildSetup& setup);

[[noreturn]] void run_worker(WorkQueue& queue, Mailbox& mailbox, std::span<const PlannedCase> plan,
                             const ExecutionSettings& settings, int wake_descriptor);

[[noreturn]] void run_case_process(Mailbox& mailbox, std::span<const PlannedCase> plan,
                                   std::size_t index, const ExecutionSettings& settings);

}  // namespace kiv::harness::detail
