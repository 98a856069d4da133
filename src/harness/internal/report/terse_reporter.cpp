#include <string>

#include "report/console_text.h"
#include "report/reporters.h"

namespace kiv::harness::detail {
namespace {

class TerseReporter final : public ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void case_started(const TestCase& /*test*/) override {}

  void case_finished(const TestCase& test, const CaseResult& result) override {
    slowest_.note(test, result);
    // A failed case, and one that left processes running, gets a line of
    // its own, so that it shows at once.
    if (is_failure(result.verdict) || !result.leaked.empty()) {
      if (column_ != 0) write_progress();
      ++count_;
      out_.escaped(test.name);
      out_.text(" --- ");
      write_result_word(out_, result);
      out_.text("\n");
    } else if (result.verdict == Verdict::passed) {
      write_character(".", Color::green);
    } else {
      write_character("i", Color::yellow);
    }
    out_.event_done();
  }

  // A pass's heading and result each on lines of their own; the count
  // starts again in each pass.
  void pass_started(std::size_t pass, std::size_t passes) override {
    if (column_ != 0) write_progress();
    count_ = 0;
    ConsoleReporter::pass_started(pass, passes);
  }

  void pass_finished(const PassSummary& pass) override {
    if (column_ != 0) write_progress();
    ConsoleReporter::pass_finished(pass);
  }

  void case_running_long(const TestCase& test, std::chrono::seconds running_for) override {
    // The case is still running, so count_ stays as it is.
    if (column_ != 0) write_progress();
    write_running_long(out_, test, running_for);
    out_.flush();
  }

 private:
  static constexpr std::size_t row_length = 87;

  void write_character(std::string_view character, Color color) {
    out_.colored(character, color);
    ++count_;
    if (++column_ == row_length) write_progress();
  }

  void write_progress() {
    out_.text(" " + std::to_string(count_) + "/" + std::to_string(case_count_) + "\n");
    column_ = 0;
  }

  std::size_t count_ = 0;
  std::size_t column_ = 0;
};

}  // namespace

std::unique_ptr<Reporter> make_terse_reporter(Output& out, const ReportSettings& settings) {
  return std::make_unique<TerseReporter>(out, settings);
}

}  // namespace kiv::harness::detail
