// How many tries a case has: one, and as many more after a failed try as
// its with_retries or the run's --retries says (TestCase::retries).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "kiv/harness/test_case.h"

namespace kiv::harness::detail {

// One for a case that expects to fail (its failure is its pass) and for an
// ignored one; otherwise one more than the case's own count, or the run's.
std::uint64_t tries_allowed(const TestCase& test, std::uint64_t run_retries);

// The first case whose with_retries count is negative, named.
std::optional<std::string> find_retry_problem(std::span<const TestCase> registry);

}  // namespace kiv::harness::detail
