// Reading UTF-8 one sequence at a time. Constexpr, so that constant command
// trees can check their texts at compile time with the same rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kiv::text {

struct Utf8Step {
  char32_t code_point = 0;  // meaningful only when `valid`
  std::size_t length = 1;   // bytes consumed; for invalid input its maximal subpart
  bool valid = false;
};

// Decodes the sequence starting at `at` (< text.size()). Only well-formed
// UTF-8 is valid: no overlong forms, no surrogates, nothing above U+10FFFF.
constexpr Utf8Step decode_utf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};

  // Well-formed sequences as the Unicode standard tabulates them: the second
  // byte's range is narrower after E0, ED, F0 and F4.
  std::size_t continuation = 0;
  char32_t code_point = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation = 1;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation = 2;
    code_point = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation = 3;
    code_point = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return {0, 1, false};
  }
  for (std::size_t i = 1; i <= continuation; ++i) {
    if (at + i >= text.size()) return {0, i, false};
    const unsigned next = byte(at + i);
    if (next < low || next > high) return {0, i, false};
    code_point = (code_point << 6) | (next & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {code_point, continuation + 1, true};
}

constexpr bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = decode_utf8(text, at);
    if (!step.valid) return false;
    at += step.length;
  }
  return true;
}

void append_utf8(std::string& out, char32_t code_point);

// Appends `bytes`, replacing each maximal invalid subpart by U+FFFD.
void append_lossy_utf8(std::string& out, std::string_view bytes);

}  // namespace kiv::text
