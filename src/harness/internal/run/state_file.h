// The file in which a run records, for one program, each case's last
// verdict and how long it took, and that --rerun-failed reads back. One
// line per case, in the order the cases were first recorded:
//
//   kiv-test-state 1
//   failed 1250000 "suite::name"
//
// the verdict's word, the duration of the case's last finished run in
// nanoseconds (`-` for a case that never finished), and the name in double quotes, where `"`, `\`
// and every byte outside printable ASCII are written as \" \\ and \xNN, so that any name is one
// line and reads back byte for byte.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kiv::harness::detail {

// How a case's last recorded run ended. `unfinished`: the case was selected
// but the run ended before the case did (a signal, --fail-fast, a crash).
enum class RecordedVerdict : std::uint8_t {
  passed,
  failed,
  timed_out,
  crashed,
  interrupted,
  ignored,
  unfinished,
};

// Whether --rerun-failed runs a case with this last verdict.
bool to_rerun(RecordedVerdict verdict);

struct CaseRecord {
  std::string name;
  RecordedVerdict verdict = RecordedVerdict::unfinished;
  // Of the case's last finished run; absent when it never finished.
  std::optional<std::chrono::nanoseconds> duration;
};

struct StateRecords {
  std::vector<CaseRecord> cases;
};

// Why a state file's records could not be read, as a message to report.
struct StateFileProblem {
  std::string message;
  // The file was read but is not in this format (a line cut short or
  // malformed, another header); else the system refused to read it.
  bool malformed = false;
};

// The records of `path`: none when there is no such file.
std::variant<StateRecords, StateFileProblem> read_state_file(const std::string& path);

// Replaces `path` with `records` at once: written to a temporary file
// beside it, flushed to the disk and renamed over it, so that a reader sees
// the old records or the new ones, never part of either. Gives what failed.
std::optional<std::string> write_state_file(const std::string& path, const StateRecords& records);

// The durations recorded for the cases of `program` (a program's file name)
// in the state directory `state_dir`, by case name: the time of each case's
// last finished run. Empty when nothing is recorded or the record
// cannot be read; for an estimate of a run's length, never for a verdict.
std::unordered_map<std::string, std::chrono::nanoseconds> recorded_durations(
    const std::string& state_dir, std::string_view program);

// The file in `state_dir` that holds the records of `program`.
std::string state_file_path(const std::string& state_dir, std::string_view program);

}  // namespace kiv::harness::detail
