// What ended a run early, as the SignalGuard hands it to the runners and
// the report: an interrupt, or (thread mode) a case's crash, exit or
// deadline.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::harness::detail {

// Cases are named here by the names of their descriptors, which outlive
// the run and are unique in it.
struct CaughtSignal {
  int number = 0;  // the signal; 0 for an exit
  // A fatal signal on a thread of this process (thread mode), not an
  // interrupt; `case_name` names the case that thread was running, if any.
  bool crash = false;
  std::optional<std::string_view> case_name;
  // A case's thread, or a thread a case started, called exit() (with its
  // status) or quick_exit() (no status) during a thread-mode run;
  // `case_name` as for a crash.
  bool exit = false;
  std::optional<int> exit_status;
  // A case on a thread ran past its deadline (thread mode): the scheduler,
  // not the guard, stops the run, and `case_name` names the case.
  std::optional<std::chrono::milliseconds> timeout;
  // A crash or exit on a thread that runs no case (one a case started):
  // the cases running then, in thread mode, each a suspect.
  std::vector<std::string_view> suspects;
  // Set by a process mode as it stops the run: it killed every process it
  // had started; those of `processes_left` had still not ended when it
  // stopped waiting for them.
  bool processes_killed = false;
  std::vector<pid_t> processes_left;
  // The other cases that were running when the run stopped, which the
  // stop failed: they never finished.
  std::vector<std::string_view> interrupted;

  // A crash or an exit: the process ends whatever the report says.
  bool ends_process() const { return crash || exit; }
};

// "timed out after 2 s", "timed out after 0.25 s".
std::string timeout_note(std::chrono::milliseconds timeout);

// What a crash or an exit did, after its subject: "received signal 11
// (Segmentation fault)", "exited with status 3", "called quick_exit".
std::string what_ended(const CaughtSignal& caught);

// What stopped the run, as the report and the interrupted cases give it:
// "the run was interrupted by signal 15 (Terminated)", "the case `a`
// received signal 11 (Segmentation fault), which ended the run", "the case
// `a` timed out after 2 s, which ended the run".
std::string stop_reason(const CaughtSignal& caught);

// " while `a` was running", " while `a`, `b` were running"; empty for no
// case.
std::string while_running(const std::vector<std::string_view>& case_names);

}  // namespace kiv::harness::detail
