// Where failures are recorded instead of thrown. A case's continuing
// checks record on the collection of the case running on their thread.
// During a run, a check that fails on a thread that runs no case (one a
// case started) records for the one running case, or, when none or
// several run, for the run itself, which then fails: such a thread has no
// case to stop.
//
// A collection keeps its first `kept_first` failures and its last
// `kept_last` in full and only counts those between, so that a case that
// fails a check in every turn of a long loop costs bounded memory and
// output; the run's stray failures are bounded the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/harness/checks.h"

namespace kiv::harness::detail {

// A collection's failures as kept: the first ones and the last ones, each
// in the order they happened, and how many happened between them.
struct KeptFailures {
  std::vector<Failure> first;
  std::uint64_t omitted = 0;  // counted, not kept
  std::vector<Failure> last;

  bool empty() const { return first.empty(); }
};

class SoftFailures {
 public:
  static constexpr std::size_t kept_first = 100;
  static constexpr std::size_t kept_last = 10;

  // "... and N more failed checks, counted but not kept (KEPT)": the line
  // that stands for failures counted but not kept; the second form says
  // what a case keeps.
  static std::string omitted_note(std::uint64_t omitted, std::string_view kept);
  static std::string case_omitted_note(std::uint64_t omitted);

  // The outermost collection of a thread during a run is the running
  // case's; others nest in it (a check run in a child process).
  SoftFailures();
  ~SoftFailures();
  SoftFailures(const SoftFailures&) = delete;
  SoftFailures& operator=(const SoftFailures&) = delete;

  // The failures recorded so far; the collection starts again empty.
  KeptFailures take();

  // Records on this thread's innermost collection, or, on a thread without
  // one, as record_elsewhere does; false when neither can take it. Moves
  // from `failure` only when this thread's collection takes it.
  static bool record(Failure& failure);
  // During a run, on a thread that runs no case: records for the one
  // running case, or for the run; false on a case's own thread or outside
  // a run.
  static bool record_elsewhere(const Failure& failure);

  // Whether a collection of this thread holds a failure now: for the
  // running case, whether one of its continuing checks has failed so far.
  static bool holds_failure_on_this_thread();

  // While it lives, cases run and failures on other threads are kept.
  class RunScope {
   public:
    RunScope();
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
  };

  // The reports of failures that no single case could take, since the
  // last call, each "a check failed at FILE:LINE:COL ...:" and its message;
  // past the first `kept_first`, one last report counts the others.
  static std::vector<std::string> take_stray();

 private:
  // Both called with the lock held.
  void keep(Failure failure);
  KeptFailures take_locked();

  std::vector<Failure> first_;
  // The latest failures past the first ones, as a ring: `next_last_` is
  // where the next one goes, over the oldest once it is full.
  std::vector<Failure> last_;
  std::size_t next_last_ = 0;
  std::uint64_t omitted_ = 0;
  SoftFailures* outer_;
  bool is_case_;
};

}  // namespace kiv::harness::detail
