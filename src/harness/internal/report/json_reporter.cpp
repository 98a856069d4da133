/*
 * Reports a run as JSON, one object on its own line per event, written as the events arrive. Most
 * handlers build an object and hand it to `emit`, which writes the line and marks the event done;
 * the notice of a long-running case and the end of the run write their line themselves and flush.
 * The number of the pass under way is the only state that changes: it is set when a pass starts
 * and copied into the case events that follow, so a pass has to be announced before its cases.
 */
#include <chrono>
#include <string_view>
#include <vector>

#include "report/json_text.h"
#include "report/reporters.h"

namespace kiv::harness::detail {
namespace {

// A duration counted in double has seconds as its unit, so 1,500,000,000 ns becomes 1.5 with the
// fraction kept.
double seconds_of(std::chrono::nanoseconds time) {
  return std::chrono::duration<double>(time).count();
}

class JsonReporter final : public Reporter {
 public:
  JsonReporter(Output& out, const ReportSettings& settings) : out_(out), settings_(settings) {}

  void run_started(std::size_t case_count) override {
    JsonObject event;
    event.text("type", "suite").text("event", "started").number("test_count", case_count);
    if (settings_.shuffle_seed) event.number("shuffle_seed", *settings_.shuffle_seed);
    emit(event);
  }

  void case_started(const TestCase& test) override {
    JsonObject event;
    event.text("type", "test").text("event", "started").text("name", test.name);
    // 0 means that no pass was announced, and the field is then left out.
    if (pass_ != 0) event.number("pass", pass_);
    emit(event);
  }

  void case_finished(const TestCase& test, const CaseResult& result) override {
    JsonObject event;
    event.text("type", "test").text("name", test.name);
    if (pass_ != 0) event.number("pass", pass_);
    // Both kinds of failure share the event "failed". A plain failure carries a `message`, and one
    // over the time limit a fixed `reason` in its place.
    switch (result.verdict) {
      case Verdict::passed:
        event.text("event", "ok");
        break;
      case Verdict::failed:
        event.text("event", "failed").text("message", result.message);
        break;
      case Verdict::failed_time_limit:
        event.text("event", "failed").text("reason", "time limit exceeded");
        break;
      case Verdict::ignored:
        event.text("event", "ignored");
        if (!result.message.empty()) event.text("message", result.message);
        break;
    }
    // Depends on the tries allowed, not on those used: a case that passed at once still gets the
    // fields, with an empty `failed_tries`.
    if (result.tries_allowed > 1) tries(event, result);
    if (settings_.time.shown && result.time) event.seconds("exec_time", seconds_of(*result.time));
    // A failure shows its output whatever the setting, a pass only when asked, and an ignored case
    // not at all.
    const bool output_shown =
        is_failure(result.verdict) || (result.verdict == Verdict::passed && settings_.show_output);
    if (output_shown && !result.output.empty()) event.text("stdout", result.output);
    if (!result.leaked.empty()) {
      std::vector<std::string> leaked;
      for (const LeakedProcess& process : result.leaked) {
        // Process 4242 named "sleep" becomes the string "4242 sleep".
        leaked.push_back(std::to_string(process.pid) + " " + process.name);
      }
      // The views are taken only once `leaked` is complete: a push_back that makes the vector grow
      // moves its strings and would leave earlier views dangling.
      const std::vector<std::string_view> views(leaked.begin(), leaked.end());
      event.texts("leaked", views);
    }
    emit(event);
  }

  void case_running_long(const TestCase& test, std::chrono::seconds running_for) override {
    // The temporary object lives until the end of the whole statement, so the chained calls may
    // return references to it.
    out_.text(JsonObject()
                  .text("type", "test")
                  .text("event", "timeout")
                  .text("name", test.name)
                  .number("seconds", static_cast<std::uint64_t>(running_for.count()))
                  .line());
    // Flushed because the case is still running and its next event may be a long time away.
    out_.flush();
  }

  void run_finished(const RunSummary& summary) override {
    JsonObject event;
    event.text("type", "suite")
        .text("event", summary.ok() ? "ok" : "failed")
        .number("passed", summary.passed)
        .number("failed", summary.failed)
        .number("ignored", summary.ignored)
        .number("measured", summary.measured)
        .number("filtered_out", summary.filtered_out)
        .number("not_run", summary.not_run);
    if (summary.flaky != 0) event.number("flaky", summary.flaky);
    event.seconds("exec_time", seconds_of(summary.elapsed));
    // A run of one pass leaves these fields out, so a reader has to treat them as optional.
    if (summary.passes > 1) {
      event.number("passes", summary.passes)
          .number("passes_started", summary.passes_started)
          .numbers("failed_passes", summary.failed_passes);
    }
    // The text lives only inside this block, which is enough because the object copies it into its
    // own buffer.
    if (const std::string failure = summary.run_failure(); !failure.empty()) {
      event.text("message", failure);
    }
    out_.text(event.line());
    out_.flush();
  }

  void pass_started(std::size_t pass, std::size_t passes) override {
    // Set for the case events to come. It is not cleared when the pass finishes; the next start
    // overwrites it.
    pass_ = pass;
    emit(JsonObject()
             .text("type", "pass")
             .text("event", "started")
             .number("pass", pass)
             .number("passes", passes));
  }

  void pass_finished(const PassSummary& pass) override {
    emit(JsonObject()
             .text("type", "pass")
             .text("event", pass.ok() ? "ok" : "failed")
             .number("pass", pass.pass)
             .number("passed", pass.passed)
             .number("failed", pass.failed)
             .number("ignored", pass.ignored)
             .number("not_run", pass.not_run)
             .number("suite_failures", pass.suite_failures)
             .seconds("exec_time", seconds_of(pass.elapsed)));
  }

 private:
  // A case that may run again after a failure: its tries, whether it is
  // flaky, and the message of each failed try before the last.
  static void tries(JsonObject& event, const CaseResult& result) {
    // Views into the messages held by `result`, used up before this returns, so nothing is copied
    // on the way.
    std::vector<std::string_view> messages;
    for (const CaseResult& failed : result.failed_tries) messages.emplace_back(failed.message);
    event.number("tries", result.tries())
        .number("tries_allowed", result.tries_allowed)
        .boolean("flaky", result.flaky())
        .texts("failed_tries", messages);
  }

  void emit(const JsonObject& event) {
    out_.text(event.line());
    out_.event_done();
  }

  Output& out_;
  const ReportSettings& settings_;
  std::size_t pass_ = 0;  // the pass under way in a repeated run
};

}  // namespace

// The reporter keeps references to `out` and `settings`, so both must outlive it.
std::unique_ptr<Reporter> make_json_reporter(Output& out, const ReportSettings& settings) {
  return std::make_unique<JsonReporter>(out, settings);
}

}  // namespace kiv::harness::detail
