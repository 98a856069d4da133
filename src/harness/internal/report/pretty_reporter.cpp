#include <string>

#include "report/console_text.h"
#include "report/reporters.h"

namespace kiv::harness::detail {
namespace {

class PrettyReporter final : public ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void case_started(const TestCase& test) override {
    if (!one_at_a_time()) return;
    write_test_prefix(test);
    // At once: should the case end the process, its name is the last line.
    out_.flush();
  }

  void case_finished(const TestCase& test, const CaseResult& result) override {
    if (!one_at_a_time()) write_test_prefix(test);
    write_result_word(out_, result);
    write_tries(out_, result);
    write_time(out_, settings_.time, test, result);
    out_.text("\n");
    out_.event_done();
    slowest_.note(test, result);
  }

  void case_running_long(const TestCase& test, std::chrono::seconds running_for) override {
    write_running_long(out_, test, running_for);
    out_.flush();
  }

 private:
  // One worker: a case's result line starts when the case starts, unless
  // the status line, which names the running case, sits below the lines.
  bool one_at_a_time() const { return settings_.threads == 1 && !settings_.progress_line; }

  void write_test_prefix(const TestCase& test) {
    out_.text("test ");
    out_.escaped(test.name);
    out_.text(" ... ");
  }
};

}  // namespace

std::unique_ptr<Reporter> make_pretty_reporter(Output& out, const ReportSettings& settings) {
  return std::make_unique<PrettyReporter>(out, settings);
}

}  // namespace kiv::harness::detail
