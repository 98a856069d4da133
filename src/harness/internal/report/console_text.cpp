/*
 * Writes the text that the console formats have in common, from the announcement through pass
 * headings and results to the closing sections and the summary line. The functions keep no state:
 * what they print comes from their arguments and goes straight to the Output. The result word, the
 * tries and the time are fragments without a line end, so the caller sets their order and ends the
 * line. Case names are escaped before they are printed, and captured output passes through a lossy
 * UTF-8 conversion.
 */
#include "report/console_text.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kiv/text/quote.h"
#include "kiv/text/utf8.h"
#include "report/leak_text.h"

namespace kiv::harness::detail {

// Builds one line piece by piece, so the line end has to come last. With 3 cases, 2 passes and
// seed 7 it reads "running 3 tests, 2 passes (shuffle seed: 7)". The seed is tested for presence,
// not value, so a seed of 0 is still shown.
void write_announcement(Output& out, std::size_t case_count, std::size_t passes,
                        std::optional<std::uint64_t> shuffle_seed) {
  out.text("\nrunning " + std::to_string(case_count) + (case_count == 1 ? " test" : " tests"));
  if (passes > 1) out.text(", " + std::to_string(passes) + " passes");
  if (shuffle_seed) out.text(" (shuffle seed: " + std::to_string(*shuffle_seed) + ")");
  out.text("\n");
}

void write_pass_heading(Output& out, std::size_t pass, std::size_t passes) {
  out.text("\npass " + std::to_string(pass) + " of " + std::to_string(passes) + "\n");
}

void write_pass_result(Output& out, const PassSummary& pass) {
  out.text("pass " + std::to_string(pass.pass) + " of " + std::to_string(pass.passes) + ": ");
  if (pass.ok()) {
    out.colored("ok", Color::green);
  } else {
    out.colored("FAILED", Color::red);
  }
  // Starts with a full stop because it continues the line right after the coloured word.
  std::string counts = ". " + std::to_string(pass.passed) + " passed; " +
                       std::to_string(pass.failed) + " failed; " + std::to_string(pass.ignored) +
                       " ignored";
  // These two counts appear only when they are not zero, which keeps the usual line short.
  if (pass.not_run != 0) counts += "; " + std::to_string(pass.not_run) + " not run";
  if (pass.suite_failures != 0) {
    counts += "; " + std::to_string(pass.suite_failures) +
              (pass.suite_failures == 1 ? " suite tear-down failed" : " suite tear-downs failed");
  }
  out.text(counts + "; finished in " + format_seconds(pass.elapsed, 2) + "\n");
}

namespace {

// Ends no line and adds no space, since the leak note, the tries or the time may follow. An
// ignored case carries its reason in `message`; without one the word stands alone.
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

void write_tries(Output& out, const CaseResult& result) {
  // With a second try out of three allowed this is "2 of 3", and each note below puts its own
  // words around it.
  const std::string tries =
      std::to_string(result.tries()) + " of " + std::to_string(result.tries_allowed);
  // The order of the tests matters: a case with no failed tries on record leaves at the second
  // one, so a case that failed on its only try gets no note claiming that it failed on every try.
  if (result.flaky()) {
    out.colored(" (flaky: passed on try " + tries + ")", Color::yellow);
  } else if (result.failed_tries.empty()) {
    return;
  } else if (result.verdict == Verdict::failed) {
    out.text(" (failed on every try: " + tries + ")");
  } else if (result.verdict == Verdict::failed_time_limit) {
    out.text(" (try " + tries + ")");  // it passed, over its time limit
  }
}

void write_time(Output& out, const TimeDisplay& display, const TestCase& test,
                const CaseResult& result) {
  // A case without a measured time gets no text at all; the dereferences below rely on this
  // return.
  if (!display.shown || !result.time) return;
  const std::string text = " <" + format_seconds(*result.time) + ">";
  // The level depends on the kind of the case as well as on its time, so equal times can get
  // different colours.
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

// " (pass 2)" after a name in a repeated run.
std::string pass_note(std::size_t pass) {
  // Pass 0 stands for a run that is not repeated.
  return pass == 0 ? "" : " (pass " + std::to_string(pass) + ")";
}

// The outputs of `results` under `title`, then their names under it
// again. The first heading stands alone only when `always_both`.
void write_section(Output& out, std::string_view title, const std::vector<NamedResult>& results,
                   bool always_both = true) {
  // Gathered before anything is written, because whether the first heading appears can depend on
  // there being any output.
  std::string outputs;
  // By name, then by pass in a repeated run.
  std::vector<std::pair<std::string_view, std::size_t>> names;
  for (const NamedResult& named : results) {
    // Noted before the output is looked at, so a case that wrote nothing is still listed by name.
    names.emplace_back(named.test->name, named.pass);
    // A case that ran more than once: what each failed try wrote first.
    for (std::size_t i = 0; i < named.result.failed_tries.size(); ++i) {
      const std::string& output = named.result.failed_tries[i].output;
      // A silent try gets no block, but the others keep their numbers: if only the second failed
      // try wrote something, its heading says "try 2".
      if (output.empty()) continue;
      outputs += "---- " + text::escaped(named.test->name) + pass_note(named.pass) +
                 " stdout (try " + std::to_string(i + 1) + ") ----\n";
      // Captured output can hold any bytes, so it is made valid UTF-8 here; the name in the
      // heading is escaped instead.
      text::append_lossy_utf8(outputs, output);
      outputs += '\n';
    }
    // The output of the try that decided the verdict comes after those of the failed tries, and
    // its heading has no try number.
    if (named.result.output.empty()) continue;
    outputs += "---- " + text::escaped(named.test->name) + pass_note(named.pass) + " stdout ----\n";
    text::append_lossy_utf8(outputs, named.result.output);
    outputs += '\n';
  }
  // With `always_both` false and no output, this heading is dropped and the title appears once,
  // above the names.
  if (always_both || !outputs.empty()) out.text("\n" + std::string(title) + ":\n");
  if (!outputs.empty()) {
    out.text("\n");
    out.text(outputs);
  }
  out.text("\n" + std::string(title) + ":\n");
  // Only the list of names is sorted; the outputs above stay in the order of `results`. Pairs
  // compare by name and then by pass, so a case that failed in passes 2 and 10 is listed in that
  // order, by number and not by text.
  std::sort(names.begin(), names.end());
  for (const auto& [name, pass] : names) {
    out.text("    ");
    out.escaped(name);
    out.text(pass_note(pass) + "\n");
  }
}

}  // namespace

namespace {

// "3 passes" or "2 of 3 passes", and the passes that failed.
std::string passes_text(const RunSummary& summary) {
  std::string text = summary.passes_started == summary.passes
                         ? std::to_string(summary.passes) + " passes"
                         : std::to_string(summary.passes_started) + " of " +
                               std::to_string(summary.passes) + " passes";
  // For failed passes 1 and 3 the text goes on as "; failed passes: 1, 3".
  if (summary.failed_passes.empty()) return text;
  text += "; failed passes: ";
  for (std::size_t i = 0; i < summary.failed_passes.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(summary.failed_passes[i]);
  }
  return text;
}

}  // namespace

// The successes section depends on the setting alone, so with `show_output` its headings are
// printed even when nothing passed. The two failure sections appear only when they have cases.
void write_closing_sections(Output& out, const RunSummary& summary, bool show_output) {
  if (show_output) write_section(out, "successes", summary.successes);
  if (!summary.failures.empty()) write_section(out, "failures", summary.failures);
  if (!summary.time_failures.empty()) {
    // A case over its time limit may well have written nothing, so the heading for outputs is left
    // out when there are none.
    write_section(out, "failures (time limit exceeded)", summary.time_failures, false);
  }
  out.text("\ntest result: ");
  // The word comes from `summary.ok()` and not from the counts printed after it.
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
  if (summary.flaky != 0) counts += "; " + std::to_string(summary.flaky) + " flaky";
  // A run of one pass says nothing about passes.
  if (summary.passes > 1) counts += "; " + passes_text(summary);
  out.text(counts + "; finished in " + format_seconds(summary.elapsed, 2) + "\n\n");
}

}  // namespace kiv::harness::detail
