// Running one case function on the calling thread and judging its outcome.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "authoring/section_walk.h"

#include "kiv/harness/test_case.h"
#include "report/case_result.h"

namespace kiv::harness::detail {

struct Execution {
  bool failed = false;
  std::string message;
  bool message_is_note = false;
  // The failure report for the case's output: "case 'NAME' failed at
  // FILE:LINE:COL:" and the message for a stopped case, "note: " and the
  // message for the harness's own verdict; empty for a pass.
  std::string report;
  // Ended by kiv::harness::skip, with no failure before: reported ignored,
  // `message` its reason.
  bool skipped = false;
  // A case with sections: each failed pass, in the order they ran.
  std::vector<SectionFailure> section_failures{};
  // The failures that `message` tells, one by one, with where each
  // happened.
  std::vector<CaseFailure> failures{};
};

// Catches the stop of a failed check and any other exception, then applies
// the case's expected failure. The body runs once for each leaf of its
// sections (section_walk.h), or, given `follow`, once along those sections
// alone (a fresh process started for a call on that pass).
Execution execute_case(const TestCase& test,
                       std::optional<std::vector<SectionStep>> follow = std::nullopt);

// What a case's execution says of it, as the reports take it: its verdict
// and message, without its time or output.
CaseResult result_of(const Execution& execution);

// A failure that is the harness's own verdict, such as a crashed case.
Execution noted_failure(std::string message);

// Applies the case's expected failure to what happened when it ran.
Execution judge_expected_failure(const TestCase& test, Execution execution);

// The result of a case reported as ignored without running.
CaseResult ignored_result(const TestCase& test);

}  // namespace kiv::harness::detail
