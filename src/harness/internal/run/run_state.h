// A run's use of its state directory (--state-dir): the records of the
// cases it selected, kept across runs for --rerun-failed and for estimates
// of how long cases take (run/state_file.h).
//
// Shards of one program may run at once and share its state file: each
// run changes only the records of its own cases, under an exclusive lock
// on a lock file beside the state file, reading the file, merging and
// replacing it whole. A case selected by no recorded run has no record; a
// case's record is its last run's.
//
// The run records twice: before its first case, every selected case as
// unfinished, so that a run killed outright leaves them to rerun; at its
// end (or when a signal ends it), each case's verdict and duration.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "config/harness_error.h"
#include "plan/selection.h"
#include "report/reporter.h"
#include "run/state_file.h"

namespace kiv::harness::detail {

class RunState {
 public:
  // `program` is the program's file name, which names its files in `dir`;
  // `registry` its cases: the records of cases it no longer has are
  // dropped, so that the file stays the size of the program.
  RunState(std::string dir, std::string program, std::span<const TestCase> registry);
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;
  ~RunState();

  // The cases that --rerun-failed runs: each whose last recorded verdict
  // is to_rerun. Nothing when no run is recorded; an error when the record
  // cannot be read.
  struct Reruns {
    bool recorded = false;  // a state file exists
    std::unordered_set<std::string> names;
  };
  std::variant<Reruns, HarnessError> reruns() const;

  // Creates the directory and its parents when they are missing, then
  // records `plan`'s cases as unfinished. A directory that cannot be created
  // is the error, before any case runs; a record that cannot be written is
  // kept for errors().
  std::optional<HarnessError> start(const Plan& plan);

  // The case events to record; they must reach it before end().
  std::unique_ptr<Reporter> case_events();

  // Records each finished case of `plan` with its verdict and time, and
  // the others as unfinished. Once; nothing after a failed start().
  void end(const Plan& plan);

  // What could not be recorded, each as the message reads.
  const std::vector<std::string>& errors() const { return errors_; }

  struct Finished;

 private:
  // Merges `records` into the state file; false when it is not written.
  bool record(const std::vector<CaseRecord>& records);

  std::string dir_;
  std::string path_;
  std::string lock_path_;
  std::unordered_set<std::string_view> known_;
  bool started_ = false;
  bool ended_ = false;
  std::unique_ptr<Finished> finished_;
  std::vector<std::string> errors_;
};

// Keeps of `plan` the cases named in `names`; the others count as filtered
// out.
void keep_named(Plan& plan, const std::unordered_set<std::string>& names);

}  // namespace kiv::harness::detail
