/*
 * Keeps a verdict and a duration for each case in a state file, from which a later run can pick
 * the cases to rerun. start() marks every planned case unfinished before the first one runs, the
 * reporter from case_events() gathers results in memory, and end() writes them over those marks,
 * so a run that dies in between leaves its cases marked unfinished. Both writes go through
 * record(), which merges into the file under a lock. reruns() has to be called before start(),
 * which overwrites the verdicts it reads.
 */
#include "run/run_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>
#include <utility>

#include "kiv/text/quote.h"
#include "os/os_text.h"

namespace kiv::harness::detail {
namespace {

std::string quoted(std::string_view text) {
  std::string out;
  text::append_quoted(out, text);
  return out;
}

// Creates `dir` and each missing parent; gives the errno of what failed.
int make_directories(const std::string& dir) {
  // The search starts at 1 so that the root slash gives no empty prefix: "/a/b" tries "/a", then
  // "/a/b".
  for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string prefix = dir.substr(0, slash);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  // EEXIST also comes back when the path is a regular file, so the result is checked to be a
  // directory.
  struct stat status {};
  if (::stat(dir.c_str(), &status) != 0) return errno;
  return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

// Interruption outranks the verdict, and the early end only refines a failure: a failed case that
// exited is recorded as crashed, one that leaked as plain failed.
RecordedVerdict recorded_verdict(const CaseResult& result) {
  if (result.interrupted) return RecordedVerdict::interrupted;
  switch (result.verdict) {
    case Verdict::passed:
      return RecordedVerdict::passed;
    case Verdict::ignored:
      return RecordedVerdict::ignored;
    case Verdict::failed:
    case Verdict::failed_time_limit:
      break;
  }
  switch (result.early_end) {
    case EarlyEnd::timeout:
      return RecordedVerdict::timed_out;
    case EarlyEnd::crash:
    case EarlyEnd::exit:
    case EarlyEnd::stopped:
      return RecordedVerdict::crashed;
    case EarlyEnd::none:
    case EarlyEnd::harness:
    case EarlyEnd::leak:
      break;
  }
  return RecordedVerdict::failed;
}

// An exclusive lock on a file, held for the object's life.
class FileLock {
 public:
  // Waits until any other holder lets go. O_CLOEXEC keeps a program started by exec from
  // inheriting the descriptor, and the lock with it.
  explicit FileLock(const std::string& path)
      : descriptor_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (descriptor_ < 0) {
      error_ = errno;
      return;
    }
    while (::flock(descriptor_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      break;
    }
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() {
    // Closing drops the lock. The file stays, since removing it could let two processes lock
    // different files under one path.
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  int error() const { return error_; }

 private:
  int descriptor_;
  int error_ = 0;
};

// Writes into the Finished that RunState owns, so it must not outlive that object.
class Recorder final : public Reporter {
 public:
  explicit Recorder(RunState::Finished& finished) : finished_(finished) {}
  void run_started(std::size_t /*case_count*/) override {}
  void case_started(const TestCase& /*test*/) override {}
  void case_finished(const TestCase& test, const CaseResult& result) override;
  void case_running_long(const TestCase& /*test*/, std::chrono::seconds /*running_for*/) override {}
  void run_finished(const RunSummary& /*summary*/) override {}

 private:
  RunState::Finished& finished_;
};

}  // namespace

// Keyed by address: the plan given to end() must point to the same TestCase objects as the events
// did.
struct RunState::Finished {
  std::unordered_map<const TestCase*, CaseRecord> records;
};

void Recorder::case_finished(const TestCase& test, const CaseResult& result) {
  const RecordedVerdict verdict = recorded_verdict(result);
  // An interrupted case's time is not how long it takes.
  const bool ended = verdict != RecordedVerdict::interrupted;
  // A case that finishes more than once keeps its last result.
  finished_.records[&test] =
      CaseRecord{std::string(test.name), verdict, ended ? result.time : std::nullopt};
}

RunState::RunState(std::string dir, std::string program, std::span<const TestCase> registry)
    : dir_(std::move(dir)),
      path_(state_file_path(dir_, program)),
      lock_path_(dir_ + "/" + program + ".lock"),
      finished_(std::make_unique<Finished>()) {
  known_.reserve(registry.size());
  for (const TestCase& test : registry) known_.insert(test.name);
}

RunState::~RunState() = default;

std::variant<RunState::Reruns, HarnessError> RunState::reruns() const {
  auto read = read_state_file(path_);
  if (auto* problem = std::get_if<StateFileProblem>(&read)) {
    return HarnessError::usage(problem->message);
  }
  Reruns reruns;
  struct stat status {};
  // Tells a program without a state file from one whose records name nothing to rerun; both give
  // empty names.
  reruns.recorded = ::stat(path_.c_str(), &status) == 0;
  for (CaseRecord& record : std::get<StateRecords>(read).cases) {
    if (to_rerun(record.verdict)) reruns.names.insert(std::move(record.name));
  }
  return reruns;
}

// Only an unusable directory is returned as an error. A failed write goes to errors_ and the run
// continues.
std::optional<HarnessError> RunState::start(const Plan& plan) {
  if (dir_.empty()) return HarnessError::usage("the state directory is empty");
  if (const int error = make_directories(dir_); error != 0) {
    return HarnessError::usage("cannot create the state directory " + quoted(dir_) + ": " +
                               describe_os_error(error));
  }
  started_ = true;
  std::vector<CaseRecord> records;
  records.reserve(plan.cases.size());
  for (const PlannedCase& planned : plan.cases)
    records.push_back(CaseRecord{std::string(planned.test->name), RecordedVerdict::unfinished, {}});
  // A record that could not be written stays unwritten: one report of it.
  if (!record(records)) ended_ = true;
  return std::nullopt;
}

std::unique_ptr<Reporter> RunState::case_events() {
  return std::make_unique<Recorder>(*finished_);
}

void RunState::end(const Plan& plan) {
  // Does nothing if start() failed or could not write its marks, or on a second call.
  if (!started_ || ended_) return;
  ended_ = true;
  std::vector<CaseRecord> records;
  records.reserve(plan.cases.size());
  for (const PlannedCase& planned : plan.cases) {
    const auto found = finished_->records.find(planned.test);
    if (found != finished_->records.end()) {
      records.push_back(found->second);
    } else {
      records.push_back(
          CaseRecord{std::string(planned.test->name), RecordedVerdict::unfinished, {}});
    }
  }
  record(records);
}

// Gives false, with the reason in errors_, when the file was not updated. The lock is held from
// the read to the write, so that runs sharing the file don't lose each other's records.
bool RunState::record(const std::vector<CaseRecord>& records) {
  if (records.empty()) return true;
  const FileLock lock(lock_path_);
  if (lock.error() != 0) {
    errors_.push_back("cannot lock the state file " + quoted(path_) + " (with " +
                      quoted(lock_path_) + "): " + describe_os_error(lock.error()));
    return false;
  }
  auto read = read_state_file(path_);
  StateRecords merged;
  if (auto* problem = std::get_if<StateFileProblem>(&read)) {
    // Records the system keeps from us stay as they are.
    if (!problem->malformed) {
      errors_.push_back(std::move(problem->message));
      return false;
    }
    // `merged` stays empty here, so the old content is dropped and the write goes ahead.
    errors_.push_back(problem->message + "; it is replaced by this run's records");
  } else {
    merged = std::move(std::get<StateRecords>(read));
  }
  // Forgets cases no longer registered, but keeps those this run did not select: with a and b
  // registered and a, b and c on file, a run of a updates a, keeps b and drops c.
  std::erase_if(merged.cases, [&](const CaseRecord& kept) { return !known_.contains(kept.name); });
  std::unordered_map<std::string, std::size_t> index;
  index.reserve(merged.cases.size() + records.size());
  for (std::size_t i = 0; i < merged.cases.size(); ++i) index.emplace(merged.cases[i].name, i);
  for (const CaseRecord& record : records) {
    // For a new name the stored index is the place push_back is about to fill: with two records
    // kept, it is 2.
    const auto [found, added] = index.emplace(record.name, merged.cases.size());
    if (added) {
      merged.cases.push_back(record);
      continue;
    }
    CaseRecord& kept = merged.cases[found->second];
    kept.verdict = record.verdict;
    // An unfinished case keeps the duration of its last finished run, for
    // estimates.
    if (record.duration) kept.duration = record.duration;
  }
  if (auto error = write_state_file(path_, merged)) {
    errors_.push_back(std::move(*error));
    return false;
  }
  return true;
}

void keep_named(Plan& plan, const std::unordered_set<std::string>& names) {
  std::vector<PlannedCase> kept;
  for (const PlannedCase& planned : plan.cases) {
    if (names.contains(std::string(planned.test->name))) kept.push_back(planned);
  }
  // Counted before the move below empties `kept`: 10 planned cases with 3 named add 7. The order
  // of the plan is preserved.
  plan.filtered_out += plan.cases.size() - kept.size();
  plan.cases = std::move(kept);
}

}  // namespace kiv::harness::detail
