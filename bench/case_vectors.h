// The argument vectors that the cli_parse cases feed to the parse entry: the
// rows of the table of kiv command lines that name a case, in the cases'
// registry order (by name).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "kiv_command_lines.h"

namespace bench {

using Vector = std::span<const std::string_view>;

namespace detail {

constexpr std::size_t count_case_lines() {
  std::size_t count = 0;
  for (const command_lines::CommandLine& line : command_lines::kCommandLines) {
    count += line.case_name.empty() ? 0U : 1U;
  }
  return count;
}

constexpr std::array<const command_lines::CommandLine*, count_case_lines()> case_lines() {
  std::array<const command_lines::CommandLine*, count_case_lines()> lines{};
  std::size_t at = 0;
  for (const command_lines::CommandLine& line : command_lines::kCommandLines) {
    if (!line.case_name.empty()) lines[at++] = &line;
  }
  std::sort(lines.begin(), lines.end(),
            [](const auto* a, const auto* b) { return a->case_name < b->case_name; });
  return lines;
}

}  // namespace detail

inline constexpr auto kCaseVectors = [] {
  std::array<Vector, detail::count_case_lines()> vectors{};
  const auto lines = detail::case_lines();
  for (std::size_t i = 0; i < lines.size(); ++i) vectors[i] = lines[i]->argv.words();
  return vectors;
}();

// How many of them the parse entry rejects.
inline constexpr std::size_t kRejectedCaseVectors = [] {
  std::size_t count = 0;
  for (const command_lines::CommandLine* line : detail::case_lines()) {
    count += line->accepted ? 0U : 1U;
  }
  return count;
}();

}  // namespace bench
