/*
 * Wraps a text in single quotes for a generated script, escaping byte by byte; an empty text still
 * yields a word, ''.
 */
#include "generate/shell_words.h"

#include <string>
#include <string_view>

namespace kiv::argparse::detail {

std::string sh_quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside these quotes, so the string is closed, an escaped quote
      // added and the string reopened.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string fish_quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace kiv::argparse::detail
