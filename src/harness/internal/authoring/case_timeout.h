// A case's own deadline (TestCase::with_timeout): the seconds it was given,
// as the milliseconds the scheduler counts, and the run's check of them.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>

#include "kiv/harness/test_case.h"

namespace kiv::harness::detail {

// The case's own deadline, to the nearest millisecond; none when it has
// none. Only for a registry that find_timeout_problem accepted.
std::optional<std::chrono::milliseconds> own_timeout(const TestCase& test);

// What is wrong with the first case whose deadline is refused, naming it
// and the value: one not above 0 once rounded to milliseconds, not a
// number, or past the longest deadline the harness counts.
std::optional<std::string> find_timeout_problem(std::span<const TestCase> registry);

}  // namespace kiv::harness::detail
