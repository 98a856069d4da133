// Where failures are recorded instead of thrown. A case's continuing
// checks record on the collection of the case running on their thread.
// During a run, a check that fails on a thread that runs no case (one a
// case started) records for the one running case, or, when none or
// several run, for the run itself, which then fails: such a thread has no
// case to stop.
#pragma once

#include <string>
#include <vector>

#include "kiv/harness/checks.h"

namespace kiv::harness::detail {

class SoftFailures {
 public:
  // The outermost collection of a thread during a run is the running
  // case's; others nest in it (a check run in a child process).
  SoftFailures();
  ~SoftFailures();
  SoftFailures(const SoftFailures&) = delete;
  SoftFailures& operator=(const SoftFailures&) = delete;

  // The failures recorded so far, in order; the list starts again empty.
  std::vector<Failure> take();

  // Records on this thread's innermost collection, or, on a thread without
  // one, as record_elsewhere does; false when neither can take it.
  static bool record(Failure failure);
  // During a run, on a thread that runs no case: records for the one
  // running case, or for the run; false on a case's own thread or outside
  // a run.
  static bool record_elsewhere(const Failure& failure);

  // While it lives, cases run and failures on other threads are kept.
  class RunScope {
   public:
    RunScope();
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
  };

  // The reports of failures that no single case could take, since the
  // last call, each "a check failed at FILE:LINE:COL ...:" and its message.
  static std::vector<std::string> take_stray();

 private:
  std::vector<Failure> failures_;
  SoftFailures* outer_;
  bool is_case_;
};

}  // namespace kiv::harness::detail
