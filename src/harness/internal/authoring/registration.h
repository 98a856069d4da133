// The cases a run sees: the registry handed to run() and the cases that
// registered themselves, gathered when the run starts.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kiv/harness/test_case.h"

namespace kiv::harness::detail {

// Owns what gathering made: the cases and the names of table rows.
struct GatheredCases {
  std::deque<std::string> row_names;  // a deque: names stay where they are
  std::vector<TestCase> cases;
};

// Why the cases could not be gathered: a mistake in the program's cases,
// which the run reports as a usage error.
struct GatheringError {
  std::string message;
};

// Without registered cases, `registry` itself, untouched and in its own
// order. Otherwise the registry and every registered case (a table gives one
// case per row, named TABLE::ROW), sorted by name byte by byte, kept in
// `storage`. A row without a name is an error naming its table. Duplicate
// names are left for the run to refuse.
std::variant<std::span<const TestCase>, GatheringError> cases_of_run(
    std::span<const TestCase> registry, GatheredCases& storage);

}  // namespace kiv::harness::detail
