#include <string>
#include <string_view>

#include "kiv/text/quote.h"
#include "kiv/text/utf8.h"
#include "report/leak_text.h"
#include "report/reporters.h"

namespace kiv::harness::detail {
namespace {

// A TAP 13 stream: the version, the plan, a test point for every selected
// case in the order they finish (an ignored one with a SKIP directive), a
// failure's message and output as '#' lines under its point, and a bail out
// when the run failed beyond its cases (a signal, an output error, a stray
// failure), so that no consumer reads such a run as passed.
class TapReporter final : public Reporter {
 public:
  TapReporter(Output& out, const ReportSettings& settings) : out_(out), settings_(settings) {}

  // A repeated run, which may end before its last pass, has its plan at
  // the end: the points it wrote.
  void run_started(std::size_t case_count) override {
    out_.text("TAP version 13\n");
    if (settings_.passes == 1) out_.text("1.." + std::to_string(case_count) + "\n");
    out_.event_done();
  }

  void pass_started(std::size_t pass, std::size_t passes) override {
    out_.text("# pass " + std::to_string(pass) + " of " + std::to_string(passes) + "\n");
    out_.event_done();
  }

  void case_started(const TestCase& /*test*/) override {}

  void case_finished(const TestCase& test, const CaseResult& result) override {
    switch (result.verdict) {
      case Verdict::passed:
        write_point("ok", test);
        out_.text("\n");
        if (settings_.show_output) write_comment(result.output);
        break;
      case Verdict::ignored:
        write_point("ok", test);
        out_.text(" # SKIP");
        if (!result.message.empty()) out_.text(" " + directive_text(result.message));
        out_.text("\n");
        break;
      case Verdict::failed:
      case Verdict::failed_time_limit:
        write_point("not ok", test);
        out_.text("\n");
        if (result.interrupted) out_.text("# interrupted\n");
        if (result.verdict == Verdict::failed_time_limit) out_.text("# time limit exceeded\n");
        // The output holds the failure's report; a case that printed
        // nothing has its message instead.
        write_comment(result.output.empty() ? result.message : result.output);
        break;
    }
    if (!result.leaked.empty()) write_comment(leak_note(result.leaked));
    out_.event_done();
  }

  void case_running_long(const TestCase& test, std::chrono::seconds running_for) override {
    out_.text("# " + point_text(test.name) + " has been running for over " +
              std::to_string(running_for.count()) + " seconds\n");
    out_.flush();
  }

  void run_finished(const RunSummary& summary) override {
    // The plan counts every selected case: those that never finished are
    // points that failed.
    for (const TestCase* test : summary.not_run_cases) {
      write_point("not ok", *test);
      out_.text("\n# did not run\n");
    }
    if (settings_.passes > 1) out_.text("1.." + std::to_string(number_) + "\n");
    if (const std::string failure = summary.run_failure(); !failure.empty()) {
      write_comment(failure);
      const std::string_view first_reason = std::string_view(failure).substr(0, failure.find('\n'));
      out_.text("Bail out! " + text::escaped(first_reason) + "\n");
    }
    out_.flush();
  }

 private:
  // A name or reason on a test point's line: escaped as every message
  // escapes outside text (so it stays on one line), and '#' escaped as TAP
  // reads it, so that it starts no directive.
  static std::string point_text(std::string_view text) { return text::escaped(text, '#'); }
  // The reason of a SKIP, where a '#' is only text.
  static std::string directive_text(std::string_view text) { return text::escaped(text); }

  void write_point(std::string_view status, const TestCase& test) {
    out_.text(std::string(status) + " " + std::to_string(++number_) + " - " +
              point_text(test.name));
  }

  // Each line of `text` as a '#' line, as the console shows a case's
  // output: as it is, but for bytes that are not UTF-8.
  void write_comment(std::string_view text) {
    std::string lines;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      lines += line.empty() ? "#" : "# ";
      text::append_lossy_utf8(lines, line);
      lines += '\n';
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
    out_.text(lines);
  }

  Output& out_;
  const ReportSettings& settings_;
  std::size_t number_ = 0;
};

}  // namespace

std::unique_ptr<Reporter> make_tap_reporter(Output& out, const ReportSettings& settings) {
  return std::make_unique<TapReporter>(out, settings);
}

}  // namespace kiv::harness::detail
