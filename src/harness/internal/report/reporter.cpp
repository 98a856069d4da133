/*
 * Puts into words why a run failed apart from its failed cases, and picks a format's reporter from
 * the table of format functions.
 */
#include "report/reporter.h"

#include "report/reporters.h"

namespace kiv::harness::detail {

// Skips empty reasons and puts the newline between reasons only, so the text never ends in one.
std::string RunSummary::run_failure() const {
  std::string reasons;
  const auto add = [&](const std::string& reason) {
    if (reason.empty()) return;
    if (!reasons.empty()) reasons += '\n';
    reasons += reason;
  };
  add(run_error);
  add(interruption);
  for (const std::string& stray : stray_failures) add(stray);
  for (const std::string& failure : suite_failures) add(failure);
  add(unexplained_not_run());
  for (const std::string& error : file_errors) add(error);
  for (const std::string& error : listener_errors) add(error);
  return reasons;
}

std::string RunSummary::unexplained_not_run() const {
  // Each of these already accounts for unrun cases; file and listener errors do not, so they leave
  // the sentence in.
  if (not_run == 0 || failed != 0 || !run_error.empty() || !interruption.empty() ||
      !stray_failures.empty() || !suite_failures.empty()) {
    return "";
  }
  return std::to_string(not_run) + (not_run == 1 ? " selected case" : " selected cases") +
         " did not run";
}

std::unique_ptr<Reporter> make_reporter(Output& out, const ReportSettings& settings) {
  return format_functions(settings.format).make_reporter(out, settings);
}

}  // namespace kiv::harness::detail
