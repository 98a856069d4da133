// Which registry cases a run selects, and which of them it runs.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "config/slices.h"
#include "kiv/harness/test_case.h"
#include "plan/filter_expression.h"

namespace kiv::harness::detail {

struct PlannedCase {
  const TestCase* test = nullptr;
  bool run = true;  // false: reported as ignored without running
};

struct Plan {
  std::vector<PlannedCase> cases;  // registry order
  std::size_t filtered_out = 0;    // registry size minus selected cases
};

// In order: filters and `expression` (when there is one; a case passes
// both), then skips (and cases expecting a failure with
// --exclude-expected-failures), then ignored cases (--ignored keeps only
// them, --include-ignored runs them), then --bench without --test, which
// reports every selected case as ignored.
Plan select_cases(std::span<const TestCase> registry, const PlanSettings& settings,
                  const FilterExpression* expression = nullptr);

}  // namespace kiv::harness::detail
