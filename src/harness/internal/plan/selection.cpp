/*
 * Walks the registry once and builds the plan, dropping cases that fail a selection rule and
 * marking whether each kept one runs.
 */
#include "plan/selection.h"

#include "plan/filter.h"

namespace kiv::harness::detail {

Plan select_cases(std::span<const TestCase> registry, const PlanSettings& settings,
                  const FilterExpression* expression) {
  const Filter filter(settings.filters, settings.skips, settings.exact);
  Plan plan;
  for (const TestCase& test : registry) {
    if (!filter.matches(test.name)) continue;
    if (expression != nullptr && !expression->matches(test)) continue;
    if (settings.exclude_expected_failures &&
        test.expected_failure.mode != ExpectedFailure::Mode::none) {
      continue;
    }
    if (settings.ignored == IgnoredCases::only && !test.ignore) continue;
    const bool run = settings.ignored != IgnoredCases::report || !test.ignore;
    // A kept case may still not run: an ignored one under IgnoredCases::report, or any case when
    // `bench` is set without `test`.
    plan.cases.push_back({&test, run && (settings.test || !settings.bench)});
  }
  plan.filtered_out = registry.size() - plan.cases.size();
  return plan;
}

}  // namespace kiv::harness::detail
