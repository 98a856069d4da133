#include "report/console_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kiv/text/quote.h"
#include "kiv/text/utf8.h"
#include "report/leak_text.h"

namespace kiv::harness::detail {

void write_announcement(Output& out, std::size_t case_count,
                        std::optional<std::uint64_t> shuffle_seed) {
  out.text("\nrunning " + std::to_string(case_count) + (case_count == 1 ? " test" : " tests"));
  if (shuffle_seed) out.text(" (shuffle seed: " + std::to_string(*shuffle_seed) + ")");
  out.text("\n");
}

namespace {

void write_verdict_word(Output& out, const CaseResult& result) {
  switch (result.verdict) {
    case Verdict::passed:
      out.colored("ok", Color::green);
      return;
    case Verdict::failed:
      out.colored("FAILED", Color::red);
      return;
    case Verdict::failed_time_limit:
      out.colored("FAILED (time limit exceeded)", Color::red);
      return;
    case Verdict::ignored:
      out.colored(result.message.empty() ? "ignored" : "ignored, " + result.message, Color::yellow);
      return;
  }
}

}  // namespace

void write_result_word(Output& out, const CaseResult& result) {
  write_verdict_word(out, result);
  if (!result.leaked.empty()) out.colored(" (" + leak_note(result.leaked) + ")", Color::yellow);
}

void write_time(Output& out, const TimeDisplay& display, const TestCase& test,
                const CaseResult& result) {
  if (!display.shown || !result.time) return;
  const std::string text = " <" + format_seconds(*result.time) + ">";
  switch (display.thresholds.level(test.kind, *result.time)) {
    case TimeLevel::normal:
      out.text(text);
      return;
    case TimeLevel::warning:
      out.colored(text, Color::yellow);
      return;
    case TimeLevel::critical:
      out.colored(text, Color::red);
      return;
  }
}

void write_running_long(Output& out, const TestCase& test, std::chrono::seconds running_for) {
  out.text("test ");
  out.escaped(test.name);
  out.text(" has been running for over " + std::to_string(running_for.count()) + " seconds\n");
}

namespace {

// The outputs of `results` under `title`, then their names under it
// again. The first heading stands alone only when `always_both`.
void write_section(Output& out, std::string_view title, const std::vector<NamedResult>& results,
                   bool always_both = true) {
  std::string outputs;
  std::vector<std::string_view> names;
  for (const NamedResult& named : results) {
    names.push_back(named.test->name);
    if (named.result.output.empty()) continue;
    outputs += "---- " + text::escaped(named.test->name) + " stdout ----\n";
    text::append_lossy_utf8(outputs, named.result.output);
    outputs += '\n';
  }
  if (always_both || !outputs.empty()) out.text("\n" + std::string(title) + ":\n");
  if (!outputs.empty()) {
    out.text("\n");
    out.text(outputs);
  }
  out.text("\n" + std::string(title) + ":\n");
  std::sort(names.begin(), names.end());
  for (const std::string_view name : names) {
    out.text("    ");
    out.escaped(name);
    out.text("\n");
  }
}

}  // namespace

void write_closing_sections(Output& out, const RunSummary& summary, bool show_output) {
  if (show_output) write_section(out, "successes", summary.successes);
  if (!summary.failures.empty()) write_section(out, "failures", summary.failures);
  if (!summary.time_failures.empty()) {
    write_section(out, "failures (time limit exceeded)", summary.time_failures, false);
  }
  out.text("\ntest result: ");
  if (summary.ok()) {
    out.colored("ok", Color::green);
  } else {
    out.colored("FAILED", Color::red);
  }
  std::string counts = ". " + std::to_string(summary.passed) + " passed; " +
                       std::to_string(summary.failed) + " failed; " +
                       std::to_string(summary.ignored) + " ignored; " +
                       std::to_string(summary.measured) + " measured; " +
                       std::to_string(summary.filtered_out) + " filtered out";
  if (summary.not_run != 0) counts += "; " + std::to_string(summary.not_run) + " not run";
  out.text(counts + "; finished in " + format_seconds(summary.elapsed, 2) + "\n\n");
}

}  // namespace kiv::harness::detail
