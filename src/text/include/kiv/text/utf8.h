// Reading UTF-8 one sequence at a time, counting and cutting it, and
// writing it. Constexpr where it reads, so that constant command trees can
// check their texts at compile time with the same rules.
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

// The number of characters of `text`, as a column count for aligning plain
// text (every character one column); an invalid sequence counts as one, as
// it shows as one U+FFFD.
constexpr std::size_t count_characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += decode_utf8(text, at).length) ++count;
  return count;
}

namespace detail {

constexpr bool continues_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

}  // namespace detail

// The longest prefix of `text` of at most `max_bytes` that does not end
// inside a character: a character that the limit would cut is left out
// whole, and so is one that the end of `text` cuts short, as a text cut
// from a longer one may end. An invalid sequence stays whole or goes whole,
// like a character. Constant time, and it allocates nothing.
constexpr std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  const std::size_t end = max_bytes < text.size() ? max_bytes : text.size();
  // A sequence that holds the byte before `end` and goes on past it, or
  // that the end of `text` cuts short, begins at most three bytes before
  // `end`, at the first byte back that continues nothing.
  for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
    const std::size_t start = end - back;
    if (detail::continues_character(text[start])) continue;
    const Utf8Step step = decode_utf8(text, start);
    const auto lead = static_cast<unsigned char>(text[start]);
    const bool cut_short_at_the_end =
        !step.valid && start + step.length == text.size() && lead >= 0xC2 && lead <= 0xF4;
    if (start + step.length > end || cut_short_at_the_end) return text.substr(0, start);
    break;
  }
  return text.substr(0, end);
}

// The longest suffix of `text` of at most `max_bytes` that does not begin
// inside a character: as utf8_prefix, at the other end. Up to three bytes
// that continue a character at the start of `text` are left out, as a text
// cut from a longer one may begin. Constant time, and it allocates nothing.
constexpr std::string_view utf8_suffix(std::string_view text, std::size_t max_bytes) {
  std::size_t begin = text.size() - (max_bytes < text.size() ? max_bytes : text.size());
  if (begin == text.size() || !detail::continues_character(text[begin])) {
    return text.substr(begin);
  }
  // A byte that continues a character belongs to the sequence of the first
  // byte back that continues nothing, at most three bytes back, if that
  // sequence reaches it.
  std::size_t start = begin;
  while (start > 0 && begin - start < 3 && detail::continues_character(text[start])) --start;
  if (!detail::continues_character(text[start])) {
    const std::size_t next = start + decode_utf8(text, start).length;
    if (next > begin) begin = next;
  } else if (start == 0) {
    // The character began before `text`.
    while (begin < 3 && begin < text.size() && detail::continues_character(text[begin])) ++begin;
  }
  return text.substr(begin);
}

// Appends `code_point` as UTF-8; what is no Unicode scalar value (a
// surrogate, or above U+10FFFF) as U+FFFD, so that the output is always
// valid.
void append_utf8(std::string& out, char32_t code_point);

// Appends `bytes`, replacing each maximal invalid subpart by U+FFFD.
void append_lossy_utf8(std::string& out, std::string_view bytes);

}  // namespace kiv::text
