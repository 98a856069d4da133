/*
 * Plans cases in registry order. A planned case may still be marked not to run, and whichever
 * check drops a case, it counts as filtered out.
 */
#include "run/selection.h"

#include "run/filter.h"

namespace harness {

Plan select_cases(std::span<const TestCase> registry, const Options& options) {
  const Filter filter(options.filters, options.skips, options.exact);
  Plan plan;
  for (const TestCase& test : registry) {
    if (!filter.matches(test.name)) continue;
    if (options.exclude_expected_failures &&
        test.expected_failure.mode != ExpectedFailure::Mode::none) {
      continue;
    }
    if (options.ignored == IgnoredCases::only && !test.ignore) continue;
    // Under `report` an ignored case stays in the plan with run false; so does every planned case
    // when only benchmarks are asked for.
    const bool run = options.ignored != IgnoredCases::report || !test.ignore;
    plan.cases.push_back({&test, run && (options.test || !options.bench)});
  }
  plan.filtered_out = registry.size() - plan.cases.size();
  return plan;
}

}  // namespace harness
