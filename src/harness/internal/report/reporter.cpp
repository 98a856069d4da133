#include "report/reporter.h"

#include "report/reporters.h"

namespace kiv::harness::detail {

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
  // Cases left unrun with no failure to explain them (--fail-fast stops
  // only after one) are a failure of the run itself.
  if (reasons.empty() && not_run != 0 && failed == 0) {
    add(std::to_string(not_run) + (not_run == 1 ? " selected case" : " selected cases") +
        " did not run");
  }
  return reasons;
}

std::unique_ptr<Reporter> make_reporter(Output& out, const ReportSettings& settings) {
  switch (settings.format) {
    case Format::terse:
      return make_terse_reporter(out, settings);
    case Format::json:
      return make_json_reporter(out, settings);
    case Format::junit:
      return make_junit_reporter(out, settings);
    case Format::pretty:
      break;
  }
  return make_pretty_reporter(out, settings);
}

}  // namespace kiv::harness::detail
