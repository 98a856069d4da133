#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "kiv/text/xml.h"
#include "report/junit_case_name.h"
#include "report/leak_text.h"
#include "report/reporters.h"

namespace kiv::harness::detail {
namespace {

// Three decimals, rounded: 1,234,567,890 ns gives "1.235". Even the largest 64-bit nanosecond
// count has ten digits before the point, so 32 bytes are enough.
std::string seconds_text(std::chrono::nanoseconds time) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.3f", std::chrono::duration<double>(time).count());
  return digits;
}

// The type of the <error> a failure is, for one its case did not decide
// itself; empty for a failure of the case's own (a failed check, a
// returned failure, an exception, a missed expected failure, a time
// limit).
std::string_view error_type(const CaseResult& result) {
  if (result.interrupted) return "interrupted";
  switch (result.early_end) {
    case EarlyEnd::none:
      return {};
    case EarlyEnd::crash:
      return "crash";
    case EarlyEnd::exit:
      return "exit";
    case EarlyEnd::timeout:
      return "timeout";
    case EarlyEnd::stopped:
      return "stopped";
    case EarlyEnd::harness:
      return "harness";
    case EarlyEnd::leak:
      return "leak";
  }
  return {};
}

// Collects the results and writes one document when the run ends: one
// testsuite (one per pass in a repeated run), a testcase per selected case
// with a failure, error (a case whose process or thread ended under it, or
// that the run's end cut short) or skipped element where it applies.
class JunitReporter final : public Reporter {
 public:
  JunitReporter(Output& out, const ReportSettings& settings) : out_(out), settings_(settings) {}

  // These three events add nothing to the document: the totals and the cases that did not finish
  // are both taken from the summary in run_finished.
  void run_started(std::size_t /*case_count*/) override {}
  void case_started(const TestCase& /*test*/) override {}
  void case_running_long(const TestCase& /*test*/, std::chrono::seconds /*running_for*/) override {}

  void case_finished(const TestCase& test, const CaseResult& result) override {
    note_tags(test);
    count(result.verdict);
    std::string& xml = cases_;
    open_testcase(test);
    if (result.flaky()) xml += " status=\"flaky\"";
    xml += " time=\"" + seconds_text(result.time.value_or(std::chrono::nanoseconds{0})) + "\"";
    switch (result.verdict) {
      case Verdict::passed:
        if (result.flaky() || !result.leaked.empty() ||
            (settings_.show_output && !result.output.empty())) {
          xml += ">\n";
          rerun_failures(xml, result);
          system_out(xml, result, settings_.show_output);
          xml += "    </testcase>\n";
        } else {
          xml += "/>\n";
        }
        return;
      case Verdict::failed:
      case Verdict::failed_time_limit: {
        const bool timed_out = result.verdict == Verdict::failed_time_limit;
        // A case that did not end by its own verdict is an error, not a
        // failure.
        const std::string_view type = error_type(result);
        if (type.empty() && !result.section_failures.empty()) {
          section_failures(xml, result);
          return;
        }
        const std::string_view element = type.empty() ? "failure" : "error";
        if (!type.empty()) ++errored_;
        xml += ">\n      <";
        xml += element;
        xml += " type=";
        text::append_xml_attribute(xml, timed_out      ? "time limit exceeded"
                                        : type.empty() ? "failure"
                                                       : type);
        xml += " message=";
        text::append_xml_attribute(xml, timed_out ? "time limit exceeded" : result.message);
        xml += ">";
        text::append_xml_text(xml, result.output);
        xml += "</";
        xml += element;
        xml += ">\n";
        rerun_failures(xml, result);
        system_out(xml, result, false);
        xml += "    </testcase>\n";
        return;
      }
      case Verdict::ignored:
        xml += ">\n      <skipped";
        if (!result.message.empty()) {
          xml += " message=";
          text::append_xml_attribute(xml, result.message);
        }
        xml += "/>\n";
        system_out(xml, result, false);
        xml += "    </testcase>\n";
        return;
    }
  }

  // A try that failed before the one that decided the case's verdict: a
  // rerunFailure each, in order, typed as its failure or error would be,
  // with its message and what it wrote.
  static void rerun_failures(std::string& xml, const CaseResult& result) {
    for (const CaseResult& failed : result.failed_tries) {
      const std::string_view type = error_type(failed);
      xml += "      <rerunFailure type=";
      text::append_xml_attribute(xml, type.empty() ? "failure" : type);
      xml += " message=";
      text::append_xml_attribute(xml, failed.message);
      xml += ">";
      text::append_xml_text(xml, failed.output);
      xml += "</rerunFailure>\n";
    }
  }

  // A case with sections: a failure per failed pass, with its message and
  // report, then the case's whole output.
  void section_failures(std::string& xml, const CaseResult& result) const {
    xml += ">\n";
    for (const SectionFailure& failure : result.section_failures) {
      xml += "      <failure type=\"failure\" message=";
      text::append_xml_attribute(xml, failure.message);
      xml += ">";
      text::append_xml_text(xml, failure.report);
      xml += "</failure>\n";
    }
    rerun_failures(xml, result);
    system_out(xml, result, true);
    xml += "    </testcase>\n";
  }

  // A repeated run: a testsuite per pass, each written once the next pass
  // starts or the run ends, so that the last one takes what the run's end
  // adds (its cases left unrun, the run's failure).
  void pass_started(std::size_t pass, std::size_t /*passes*/) override {
    if (ended_pass_) {
      write_suite(ended_pass_->elapsed);
      ended_pass_.reset();
    }
    pass_ = pass;
  }

  void pass_finished(const PassSummary& pass) override {
    ended_pass_ = pass;
    earlier_passes_time_ += pass.elapsed;
  }

  // A <system-out> with what the case wrote (when `with_output`), after the
  // note of the processes it left running where no error tells of them:
  // the schema gives a testcase no properties.
  static void system_out(std::string& xml, const CaseResult& result, bool with_output) {
    const bool leak = !result.leaked.empty() && result.early_end != EarlyEnd::leak;
    const bool output = with_output && !result.output.empty();
    if (!leak && !output) return;
    xml += "      <system-out>";
    if (leak) text::append_xml_text(xml, leak_note(result.leaked) + (output ? "\n" : ""));
    if (output) text::append_xml_text(xml, result.output);
    xml += "</system-out>\n";
  }

  void run_finished(const RunSummary& summary) override {
    // Cases are left unfinished by a signal or another end of the run, kept
    // from starting by an output error, or by --fail-fast.
    const std::string not_run_reason =
        !summary.interruption.empty() ? "not run: " + summary.interruption
        : !summary.run_error.empty()  ? "not run: the run stopped on an error: " + summary.run_error
        : settings_.fail_fast ? "not run: an earlier case failed and --fail-fast stopped the run"
                              : "not run: the run ended before the case could run";
    for (const TestCase* test : summary.not_run_cases) {
      note_tags(*test);
      open_testcase(*test);
      cases_ += " time=\"0.000\">\n      <skipped message=";
      text::append_xml_attribute(cases_, not_run_reason);
      cases_ += "/>\n    </testcase>\n";
    }
    not_run_ = summary.not_run;
    // The last pass's own time; the whole run's when it is the only one.
    const auto time = ended_pass_ ? ended_pass_->elapsed : summary.elapsed - earlier_passes_time_;
    write_suite(time, summary.run_failure());
    out_.text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n" + suites_ +
              "</testsuites>\n");
    out_.flush();
  }

 private:
  void count(Verdict verdict) {
    switch (verdict) {
      case Verdict::passed:
        ++passed_;
        return;
      case Verdict::failed:
      case Verdict::failed_time_limit:
        ++failed_;
        return;
      case Verdict::ignored:
        ++ignored_;
        return;
    }
  }

  // The testsuite of the cases gathered since the last one, and the
  // counts begin again. What failed the run apart from its cases (an
  // output error, a signal, cases left unrun) is the suite's one error,
  // told in its system-err.
  void write_suite(std::chrono::nanoseconds time, const std::string& run_failure = {}) {
    std::string& document = suites_;
    const std::size_t tests = passed_ + failed_ + ignored_ + not_run_;
    document += "  <testsuite name=";
    text::append_xml_attribute(
        document, pass_ == 0 ? settings_.suite_name
                             : settings_.suite_name + " (pass " + std::to_string(pass_) + ")");
    const std::size_t errors = errored_ + (run_failure.empty() ? 0 : 1);
    document += " tests=\"" + std::to_string(tests) + "\" failures=\"" +
                std::to_string(failed_ - errored_) + "\" errors=\"" + std::to_string(errors) +
                "\" skipped=\"" + std::to_string(ignored_ + not_run_) + "\" time=\"" +
                seconds_text(time) + "\">\n";
    if (!tag_properties_.empty()) {
      document += "    <properties>\n" + tag_properties_ + "    </properties>\n";
    }
    document += cases_;
    if (!run_failure.empty()) {
      document += "    <system-err>error: ";
      text::append_xml_text(document, run_failure);
      document += "</system-err>\n";
    }
    document += "  </testsuite>\n";
    cases_.clear();
    tag_properties_.clear();
    passed_ = failed_ = ignored_ = not_run_ = errored_ = 0;
  }

  // The schema gives a testcase no properties: a case's tags are the
  // suite's, one "tag" property each, valued "CASE: TAG" (a tag has no
  // space, so the last ": " parts the two).
  void note_tags(const TestCase& test) {
    for (const std::string_view tag : test.tags.view()) {
      tag_properties_ += "      <property name=\"tag\" value=";
      text::append_xml_attribute(tag_properties_, std::string(test.name) + ": " + std::string(tag));
      tag_properties_ += "/>\n";
    }
  }

  // `<testcase classname=... name=... file=... line=...`, with the class
  // and name split from the case's name, and where the case is written.
  void open_testcase(const TestCase& test) {
    const JunitCaseName named = junit_case_name(test.name, settings_.suite_name);
    cases_ += "    <testcase classname=";
    text::append_xml_attribute(cases_, named.classname);
    cases_ += " name=";
    text::append_xml_attribute(cases_, named.name);
    cases_ += " file=";
    text::append_xml_attribute(cases_, test.source_path);
    cases_ += " line=\"" + std::to_string(test.start_line) + "\"";
  }

  Output& out_;
  const ReportSettings& settings_;
  std::string suites_;  // the testsuites written
  // The suite under way: its testcases, tags and counts.
  std::string cases_;
  std::string tag_properties_;
  std::size_t passed_ = 0;
  std::size_t failed_ = 0;
  std::size_t ignored_ = 0;
  std::size_t not_run_ = 0;
  std::size_t errored_ = 0;  // cases reported as <error>
  // A repeated run: the pass under way (0 in a run of one pass), the last
  // one that ended while its suite is not written yet, and the time of the
  // passes that ended.
  std::size_t pass_ = 0;
  std::optional<PassSummary> ended_pass_;
  std::chrono::nanoseconds earlier_passes_time_{0};
};

}  // namespace

std::unique_ptr<Reporter> make_junit_reporter(Output& out, const ReportSettings& settings) {
  return std::make_unique<JunitReporter>(out, settings);
}

}  // namespace kiv::harness::detail
