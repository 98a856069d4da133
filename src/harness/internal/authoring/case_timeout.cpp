/*
 * Turns a case's timeout from seconds into whole milliseconds, and finds the first case whose
 * timeout is out of range.
 */
#include "authoring/case_timeout.h"

#include <cmath>
#include <cstdio>

#include "kiv/text/quote.h"

namespace kiv::harness::detail {
namespace {

// As KIV_TEST_TIMEOUT: at most a billion seconds, so that a deadline added
// to the clock cannot overflow it.
constexpr double most_seconds = 1e9;

bool is_deadline(double seconds) {
  // NaN, infinity and values past most_seconds are shut out before llround, whose result for them
  // would be unspecified. The rounding is that of own_timeout: 0.0006 gives 1 ms and passes,
  // 0.0004 gives 0 and is refused.
  return std::isfinite(seconds) && seconds <= most_seconds && std::llround(seconds * 1000) >= 1;
}

}  // namespace

std::optional<std::chrono::milliseconds> own_timeout(const TestCase& test) {
  if (!test.timeout_seconds) return std::nullopt;
  return std::chrono::milliseconds{std::llround(*test.timeout_seconds * 1000)};
}

std::optional<std::string> find_timeout_problem(std::span<const TestCase> registry) {
  for (const TestCase& test : registry) {
    if (!test.timeout_seconds || is_deadline(*test.timeout_seconds)) continue;
    char value[64];
    std::snprintf(value, sizeof value, "%g", *test.timeout_seconds);
    return "the case `" + text::escaped(test.name, '`') + "` has the timeout " + value +
           "; a timeout is a number of seconds of at least 0.001 and at most 1000000000";
  }
  return std::nullopt;
}

}  // namespace kiv::harness::detail
