// Names similar to a word that names nothing, for "a similar ... exists"
// tips. Used on error paths only. Internal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::argparse::detail {

// Edits (insert, delete, replace, swap of neighbours) that turn `a` into `b`.
// When that exceeds `limit`, some number above `limit`, found without
// computing the rest.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit = SIZE_MAX);

// The candidates within a third of the word's length in edits (at least one
// edit), closest first; equally close ones keep the candidates' order.
std::vector<std::string> similar_names(std::string_view word,
                                       const std::vector<std::string>& candidates);

}  // namespace kiv::argparse::detail
