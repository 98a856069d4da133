// The command line a table row is about, as failure messages show it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/text/quote.h"

namespace cli_test {

// Every word quoted, so that empty words, blanks and control characters
// stay visible.
inline std::string argv_text(std::span<const std::string_view> argv) {
  std::string text;
  for (std::string_view word : argv) {
    if (!text.empty()) text += ' ';
    kiv::text::append_quoted(text, word);
  }
  return text;
}

inline std::vector<std::string_view> views_of(const std::vector<std::string>& words) {
  return {words.begin(), words.end()};
}

}  // namespace cli_test
