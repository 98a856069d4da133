// Pieces of the human-readable report that the pretty and terse formats
// share: result words, times, the closing sections and the summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "report/case_result.h"
#include "report/output.h"
#include "report/reporter.h"
#include "report/slowest_cases.h"

namespace kiv::harness::detail {

// "ok", "FAILED", "FAILED (time limit exceeded)", "ignored" or
// "ignored, " + reason, coloured; then, for a case that left processes
// running, " (left N processes running, killed: ...)".
void write_result_word(Output& out, const CaseResult& result);

// " (flaky: passed on try 2 of 3)", " (failed on every try: 3 of 3)", or
// " (try 2 of 3)" after a pass over the time limit, for a case that ran
// more than once; nothing for any other.
void write_tries(Output& out, const CaseResult& result);

// " <0.001s>" coloured by the case kind's thresholds, when times are shown.
void write_time(Output& out, const TimeDisplay& display, const TestCase& test,
                const CaseResult& result);

// "test NAME has been running for over N seconds" and a line end.
void write_running_long(Output& out, const TestCase& test, std::chrono::seconds running_for);

// The successes section (with --show-output), the failures sections and the
// summary line.
void write_closing_sections(Output& out, const RunSummary& summary, bool show_output);

// "\nrunning N tests", the passes of a repeated run and the shuffle seed.
void write_announcement(Output& out, std::size_t case_count, std::size_t passes,
                        std::optional<std::uint64_t> shuffle_seed);

// "\npass K of N\n" before a pass's results.
void write_pass_heading(Output& out, std::size_t pass, std::size_t passes);

// "pass K of N: ok. 3 passed; 0 failed; 0 ignored; finished in 0.01s" and
// a line end, after a pass's results.
void write_pass_result(Output& out, const PassSummary& pass);

// What the pretty and terse reporters share: the announcement and the
// closing sections.
class ConsoleReporter : public Reporter {
 public:
  ConsoleReporter(Output& out, const ReportSettings& settings)
      : out_(out), settings_(settings), slowest_(settings.slowest.value_or(0)) {}

  void run_started(std::size_t case_count) override {
    case_count_ = case_count;
    write_announcement(out_, case_count, settings_.passes, settings_.shuffle_seed);
    out_.event_done();
  }

  void pass_started(std::size_t pass, std::size_t passes) override {
    write_pass_heading(out_, pass, passes);
    out_.event_done();
  }

  void pass_finished(const PassSummary& pass) override {
    write_pass_result(out_, pass);
    out_.event_done();
  }

  void run_finished(const RunSummary& summary) override {
    write_closing_sections(out_, summary, settings_.show_output);
    slowest_.write(out_);
    out_.flush();
  }

 protected:
  Output& out_;
  const ReportSettings& settings_;
  std::size_t case_count_ = 0;
  // --slowest: each reporter notes its results here.
  SlowestCases slowest_;
};

}  // namespace kiv::harness::detail
