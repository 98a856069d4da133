/*
 * Cuts the type bound to T out of a function signature's text and tightens its spacing.
 */
#include "kiv/harness/typed_test.h"

#include <cctype>

namespace kiv::harness::detail {

namespace {

bool is_word_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

}  // namespace

// Keeps a space only where it parts two words ("unsigned int"), so that
// "std::pair<int, long> >" reads "std::pair<int,long>>".
std::string readable_type_name(std::string_view signature) {
  constexpr std::string_view marker = "T = ";
  const std::size_t start = signature.find(marker);
  // The last ']' closes the list, as the type may hold one itself: "[T = int[3]]" gives "int[3]".
  const std::size_t end = signature.rfind(']');
  if (start == std::string_view::npos || end == std::string_view::npos || end < start) {
    return std::string(signature);
  }
  const std::string_view spelled =
      signature.substr(start + marker.size(), end - start - marker.size());
  std::string name;
  name.reserve(spelled.size());
  for (std::size_t i = 0; i < spelled.size(); ++i) {
    if (spelled[i] != ' ') {
      name += spelled[i];
      continue;
    }
    // In a run of spaces only the last can be followed by a word character, so two words end up
    // one space apart; leading and trailing spaces go.
    const bool parts_words = !name.empty() && is_word_character(name.back()) &&
                             i + 1 < spelled.size() && is_word_character(spelled[i + 1]);
    if (parts_words) name += ' ';
  }
  return name;
}

}  // namespace kiv::harness::detail
