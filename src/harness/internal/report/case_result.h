// The result of one selected case, as reporters, the logfile and the
// closing sections see it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kiv/harness/listener.h"
#include "os/leaked_processes.h"

namespace kiv::harness::detail {

enum class Verdict : std::uint8_t { passed, failed, failed_time_limit, ignored };

// How a failed case's run ended when it did not end by the case's own
// verdict (a failed check, a returned failure, an exception): what JUnit
// calls an error, by its type. `harness`: the harness could not start the
// case or read its result.
// `leak`: the case left processes running, and KIV_TEST_LEAKS=fail fails
// it for that.
enum class EarlyEnd : std::uint8_t { none, crash, exit, timeout, stopped, harness, leak };

inline bool is_failure(Verdict verdict) {
  return verdict == Verdict::failed || verdict == Verdict::failed_time_limit;
}

// One failed pass of a case with sections (kiv/harness/section.h): its
// message, which names the pass's sections, and its failure report.
struct SectionFailure {
  std::string message;
  std::string report;
};

struct CaseResult {
  Verdict verdict = Verdict::passed;
  // A failure's message, or an ignored case's reason (empty when it has none).
  std::string message;
  // A failed case's failures one by one, with where each happened: what
  // `message` says, for listeners.
  std::vector<CaseFailure> failures;
  // The message is the harness's own verdict (a returned failure, a missed
  // expected failure, a crashed case), not a failed check's report.
  bool message_is_note = false;
  // The run ended while the case still ran (a signal, another case's crash
  // in thread mode): a failure that is not the case's own verdict, which
  // JUnit calls an error.
  bool interrupted = false;
  // Set for a failure that the end of the case's process or thread made.
  EarlyEnd early_end = EarlyEnd::none;
  // What the case wrote while captured, with its failure report.
  std::string output;
  // The process modes: the processes the case left running, which the
  // harness killed.
  std::vector<LeakedProcess> leaked;
  // How long it ran; absent for a case that did not run.
  std::optional<std::chrono::nanoseconds> time;
  // A failed case with sections: each failed pass, in the order they ran;
  // empty for any other case.
  std::vector<SectionFailure> section_failures;
  // A case that may run again after a failure (--retries, with_retries):
  // how many tries it had, and its failed tries before this one, in order.
  // A pass after a failed try is flaky.
  std::uint64_t tries_allowed = 1;
  std::vector<CaseResult> failed_tries;

  bool flaky() const { return verdict == Verdict::passed && !failed_tries.empty(); }
  std::uint64_t tries() const { return failed_tries.size() + 1; }
};

}  // namespace kiv::harness::detail
