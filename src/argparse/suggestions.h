// Names similar to a word that names nothing, for "did you mean" tips.
// Used on error paths only. Internal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace argparse::detail {

// Jaro similarity of two byte strings: 1 for equal texts, 0 for texts with
// nothing in common.
double similarity(std::string_view a, std::string_view b);

// The candidates similar enough to `word` to suggest (similarity above 0.7),
// most similar first; equally similar ones keep the candidates' order.
std::vector<std::string> similar_names(std::string_view word,
                                       const std::vector<std::string>& candidates);

}  // namespace argparse::detail
