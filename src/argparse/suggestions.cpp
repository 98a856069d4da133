/*
 * Scores how alike two names are and uses the score to pick suggestions for a mistyped word.
 * `similar_names` scores each candidate with `similarity`, drops the weak ones and sorts the rest.
 * Neither function keeps state between calls.
 */
#include "argparse/suggestions.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace argparse::detail {

double similarity(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  const std::size_t longer = std::max(a.size(), b.size());
  // Equal bytes pair up only within this distance: 1 for length 4, 2 for length 6. The test stops
  // the unsigned subtraction from wrapping at length 1.
  const std::size_t window = longer / 2 > 0 ? longer / 2 - 1 : 0;
  std::vector<bool> a_matched(a.size(), false);
  std::vector<bool> b_matched(b.size(), false);
  std::size_t matches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t from = i > window ? i - window : 0;
    const std::size_t to = std::min(b.size(), i + window + 1);
    for (std::size_t j = from; j < to; ++j) {
      if (b_matched[j] || a[i] != b[j]) continue;
      a_matched[i] = b_matched[j] = true;
      ++matches;
      break;
    }
  }
  // Also prevents the division by `m` below from dividing by zero.
  if (matches == 0) return 0.0;
  std::size_t half_transpositions = 0;
  std::size_t j = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a_matched[i]) continue;
    while (!b_matched[j]) ++j;
    if (a[i] != b[j]) ++half_transpositions;
    ++j;
  }
  const auto m = static_cast<double>(matches);
  // Two misplaced bytes make one transposition. "stpo" against "stop" has m = 4 and t = 1, giving
  // (1 + 1 + 0.75) / 3, about 0.92.
  const double t = static_cast<double>(half_transpositions / 2);
  return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) + (m - t) / m) /
         3.0;
}

std::vector<std::string> similar_names(std::string_view word,
                                       const std::vector<std::string>& candidates) {
  std::vector<std::pair<double, std::string>> scored;
  for (const std::string& candidate : candidates) {
    const double score = similarity(word, candidate);
    if (score > 0.7) scored.emplace_back(score, candidate);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& x, const auto& y) { return x.first > y.first; });
  std::vector<std::string> names;
  for (auto& [score, name] : scored) names.push_back(std::move(name));
  return names;
}

}  // namespace argparse::detail
