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

namespace kiv::harness::detail {

// "ok", "FAILED", "FAILED (time limit exceeded)", "ignored" or
// "ignored, " + reason, coloured; then, for a case that left processes
// running, " (left N processes running, killed: ...)".
void write_result_word(Output& out, const CaseResult& result);

// " <0.001s>" coloured by the case kind's thresholds, when times are shown.
void write_time(Output& out, const TimeDisplay& display, const TestCase& test,
                const CaseResult& result);

// "test NAME has been running for over N seconds" and a line end.
void write_running_long(Output& out, const TestCase& test, std::chrono::seconds running_for);

// The successes section (with --show-output), the failures sections and the
// summary line.
void write_closing_sections(Output& out, const RunSummary& summary, bool show_output);

// "\nrunning N tests" and the shuffle seed.
void write_announcement(Output& out, std::size_t case_count,
                        std::optional<std::uint64_t> shuffle_seed);

// What the pretty and terse reporters share: the announcement and the
// closing sections.
class ConsoleReporter : public Reporter {
 public:
  ConsoleReporter(Output& out, const ReportSettings& settings) : out_(out), settings_(settings) {}

  void run_started(std::size_t case_count) override {
    case_count_ = case_count;
    write_announcement(out_, case_count, settings_.shuffle_seed);
    out_.event_done();
  }

  void run_finished(const RunSummary& summary) override {
    write_closing_sections(out_, summary, settings_.show_output);
    out_.flush();
  }

 protected:
  Output& out_;
  const ReportSettings& settings_;
  std::size_t case_count_ = 0;
};

}  // namespace kiv::harness::detail
