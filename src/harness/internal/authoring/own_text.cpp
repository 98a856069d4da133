/*
 * Copies what prints and escapes the rest, one decoded unit at a time. Text of printable ASCII,
 * line feeds and tabs takes a short path and is copied whole; a carriage return or a byte from
 * 0x80 up sends it through the decoder.
 */
#include "authoring/own_text.h"

#include <algorithm>

#include "kiv/text/quote.h"
#include "kiv/text/utf8.h"

namespace kiv::harness::detail {

std::string own_text(std::string_view text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 0x20 && c <= 0x7e) || c == '\n' || c == '\t';
  });
  if (plain) return std::string{text};
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const text::Utf8Step step = text::decode_utf8(text, at);
    const std::string_view unit = text.substr(at, step.length);
    const bool kept = step.valid && (step.code_point == '\n' || step.code_point == '\t' ||
                                     !text::is_non_printing(step.code_point));
    if (kept) {
      shown += unit;
    } else {
      text::append_escaped(shown, unit);
    }
    at += step.length;
  }
  return shown;
}

}  // namespace kiv::harness::detail
