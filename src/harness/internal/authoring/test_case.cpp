#include "kiv/harness/test_case.h"

#include <algorithm>
#include <vector>

namespace kiv::harness {

// The implementation of the public names uses the library's internals.
using namespace detail;

std::optional<std::string_view> find_duplicate_name(std::span<const TestCase> registry) {
  std::vector<std::string_view> names;
  names.reserve(registry.size());
  for (const TestCase& test_case : registry) names.push_back(test_case.name);
  std::sort(names.begin(), names.end());
  const auto repeated = std::adjacent_find(names.begin(), names.end());
  if (repeated == names.end()) return std::nullopt;
  return *repeated;
}

}  // namespace kiv::harness
