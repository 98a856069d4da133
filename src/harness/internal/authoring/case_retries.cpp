/*
 * Works out how many times a case may run, and finds the first negative retry count, which
 * tries_allowed would otherwise cast to a huge unsigned number.
 */
#include "authoring/case_retries.h"

#include <limits>

#include "kiv/text/quote.h"

namespace kiv::harness::detail {

std::uint64_t tries_allowed(const TestCase& test, std::uint64_t run_retries) {
  if (test.ignore || test.expected_failure.mode != ExpectedFailure::Mode::none) return 1;
  const std::uint64_t retries =
      test.retries ? static_cast<std::uint64_t>(*test.retries) : run_retries;
  // The largest count stays as it is, since adding one would wrap to 0 tries; 2 retries give 3
  // tries.
  return retries == std::numeric_limits<std::uint64_t>::max() ? retries : retries + 1;
}

std::optional<std::string> find_retry_problem(std::span<const TestCase> registry) {
  for (const TestCase& test : registry) {
    if (test.retries && *test.retries < 0) {
      return "the case `" + text::escaped(test.name, '`') + "` has with_retries(" +
             std::to_string(*test.retries) + "); a retry count is 0 or more";
    }
  }
  return std::nullopt;
}

}  // namespace kiv::harness::detail
