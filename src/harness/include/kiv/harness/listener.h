// Listeners: objects of the program's own that the harness tells of the
// run as it reports it, to print results another way or to check
// something after each case:
//
//   class Leaks final : public kiv::harness::Listener {
//     void case_ended(const kiv::harness::CaseEnd& end) override {
//       if (open_handles != 0) std::printf("%s left handles open\n", end.name.c_str());
//     }
//   };
//
//   int main(int argc, char** argv) {
//     static Leaks leaks;
//     kiv::harness::add_listener(leaks);
//     return kiv::harness::run(argc, argv, {});
//   }
//
// The harness keeps a reference: a listener must outlive every call of run
// that may call it, and the harness never deletes it. Its functions are
// called in the process that reports (the scheduler in the process modes),
// one at a time, in the order the reports take the events: run_started
// once; case_started and case_ended for every selected case that the run
// reached, the ignored, crashed, timed-out and interrupted ones too, once
// each: a case that may run again after a failed try (--retries,
// with_retries) is started and ended together when its verdict is known;
// run_ended once, before the reports end, with the names of the cases the
// run did not reach. What a listener prints goes where the program's own output
// goes, after the report's text for the same event. An exception that
// leaves one fails the run with its text; that listener is told nothing
// more, and the reports are written in full.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiv::harness {

struct RunStart {
  // The cases selected to report, ignored ones included.
  std::size_t selected = 0;
};

struct CaseStart {
  std::string name;
  // The pass the case runs in, from 1: above 1 only with --repeat.
  std::size_t pass = 1;
};

enum class CaseVerdict : std::uint8_t {
  passed,
  failed,
  // Passed, but over its critical time with --ensure-time.
  failed_time_limit,
  ignored,
};

// How a failed case ended when its body did not decide: the JUnit report's
// error types.
enum class CaseEnding : std::uint8_t {
  by_its_body,  // a check, a returned failure or an exception decided
  crashed,      // by a signal
  exited,       // its process or thread ended the program
  timed_out,
  stopped,  // the harness stopped it (a stop of the run, --fail-fast)
  harness,  // the harness could not start it or read its result
  leaked,   // it left processes running, and KIV_TEST_LEAKS=fail failed it
};

struct CaseFailure {
  // "FILE:LINE:COL" of a failed check; empty for a failure of the
  // harness's own (a crash, a timeout, an interruption, a failure the case
  // returned, a missed expected failure).
  std::string location;
  std::string message;

  friend bool operator==(const CaseFailure&, const CaseFailure&) = default;
};

struct CaseEnd {
  std::string name;
  CaseVerdict verdict = CaseVerdict::passed;
  // The run ended while the case still ran (a signal, or another case's
  // crash in thread mode).
  bool interrupted = false;
  CaseEnding ending = CaseEnding::by_its_body;
  // How long it ran; absent for a case that did not run.
  std::optional<std::chrono::nanoseconds> time;
  // A failed case's failures, in the order they happened; empty otherwise.
  std::vector<CaseFailure> failures;
  // An ignored case's reason (empty when it has none).
  std::string reason;
  // What the case wrote while captured, with its failure report.
  std::string output;
  // The pass the case ran in, from 1: above 1 only with --repeat.
  std::size_t pass = 1;
  // How many times the case ran (--retries, with_retries): a case that may
  // run again after a failure ends once, with the try that decided its
  // verdict; passed with more than one try is flaky.
  std::uint64_t tries = 1;
};

struct RunEnd {
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t filtered_out = 0;
  // Selected cases that did not finish (--fail-fast, an error, a signal),
  // and their names, as the reports list them: no case_ended tells of
  // these.
  std::size_t not_run = 0;
  std::vector<std::string> not_run_names;
  std::chrono::nanoseconds elapsed{0};
  // The signal that ended the run, as the error message reads; empty when
  // the run was not interrupted.
  std::string interruption;
  // With --repeat: the passes that started and those that failed (a case
  // failed, or cases did not finish); the counts above are totals over the
  // passes, not_run the last pass's.
  std::size_t passes = 1;
  std::vector<std::size_t> failed_passes;
};

class Listener {
 public:
  virtual ~Listener() = default;
  virtual void run_started(const RunStart& /*start*/) {}
  virtual void case_started(const CaseStart& /*start*/) {}
  virtual void case_ended(const CaseEnd& /*end*/) {}
  virtual void run_ended(const RunEnd& /*end*/) {}
};

// Registers `listener` for the runs that follow, after the ones registered
// before it; see above for its life and calls.
void add_listener(Listener& listener);

}  // namespace kiv::harness
