/*
 * Rewrites text so that it shows on one line, without raw control characters. next_step settles
 * one character or one bad byte at a time, with decode_utf8 to read it and is_non_printing to pick
 * the hex escapes. append_escaped and escape_into loop over it, one into a growing string, the
 * other into a fixed span; the quoted forms wrap append_escaped. An escape is a view into the
 * caller's buffer, so it must be used before the next step overwrites it.
 */
#include "kiv/text/quote.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "kiv/text/utf8.h"

namespace kiv::text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Room for the longest escape, \u{10ffff}.
using EscapeBuffer = std::array<char, 12>;

// One step of the rule: the bytes of `text` at `at` that make one
// character (or one invalid byte), and their escape written into `buffer`,
// or an empty escape when they are kept as they are.
struct Step {
  std::size_t length = 1;
  std::string_view escape;
};

std::string_view code_point_escape(EscapeBuffer& buffer, char32_t cp) {
  std::size_t size = 0;
  buffer[size++] = '\\';
  buffer[size++] = 'u';
  buffer[size++] = '{';
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    const std::uint32_t digit = (cp >> shift) & 0xf;
    if (digit != 0 || started || shift == 0) {
      buffer[size++] = kHex[digit];
      started = true;
    }
  }
  buffer[size++] = '}';
  return {buffer.data(), size};
}

std::string_view two_char_escape(EscapeBuffer& buffer, char second) {
  buffer[0] = '\\';
  buffer[1] = second;
  return {buffer.data(), 2};
}

Step next_step(std::string_view text, std::size_t at, char delimiter, EscapeBuffer& buffer) {
  const Utf8Step decoded = decode_utf8(text, at);
  if (!decoded.valid) {
    // Byte by byte, so that every byte of a broken sequence shows.
    const auto byte = static_cast<unsigned char>(text[at]);
    buffer[0] = '\\';
    buffer[1] = 'x';
    buffer[2] = kHex[byte >> 4];
    buffer[3] = kHex[byte & 0xf];
    return {1, {buffer.data(), 4}};
  }
  const char32_t cp = decoded.code_point;
  Step step{decoded.length, {}};
  switch (cp) {
    case '\\':
      step.escape = two_char_escape(buffer, '\\');
      break;
    case '\t':
      step.escape = two_char_escape(buffer, 't');
      break;
    case '\r':
      step.escape = two_char_escape(buffer, 'r');
      break;
    case '\n':
      step.escape = two_char_escape(buffer, 'n');
      break;
    case '\0':
      step.escape = two_char_escape(buffer, '0');
      break;
    default:
      if (delimiter != '\0' && cp == static_cast<unsigned char>(delimiter)) {
        step.escape = two_char_escape(buffer, delimiter);
      } else if (is_non_printing(cp)) {
        step.escape = code_point_escape(buffer, cp);
      }
  }
  return step;
}

}  // namespace

void append_escaped(std::string& out, std::string_view text, char delimiter) {
  EscapeBuffer buffer;
  // Kept characters are appended a run at a time.
  std::size_t kept_from = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const Step step = next_step(text, at, delimiter, buffer);
    if (!step.escape.empty()) {
      out.append(text.substr(kept_from, at - kept_from));
      out.append(step.escape);
      kept_from = at + step.length;
    }
    at += step.length;
  }
  // The run after the last escape, or the whole text if nothing was escaped.
  out.append(text.substr(kept_from));
}

EscapedPart escape_into(std::span<char> out, std::string_view text, char delimiter) {
  EscapeBuffer buffer;
  EscapedPart done;
  while (done.consumed < text.size()) {
    const Step step = next_step(text, done.consumed, delimiter, buffer);
    const std::string_view piece =
        step.escape.empty() ? text.substr(done.consumed, step.length) : step.escape;
    // written never exceeds out.size(), so the subtraction cannot wrap. Stopping at the first
    // piece that does not fit keeps the output a prefix: with room for 3, "a\nb" writes a\n, and
    // consumed is 2, where a caller can resume.
    if (piece.size() > out.size() - done.written) break;
    std::copy(piece.begin(), piece.end(), out.begin() + static_cast<std::ptrdiff_t>(done.written));
    done.written += piece.size();
    done.consumed += step.length;
  }
  return done;
}

std::string escaped(std::string_view text, char delimiter) {
  std::string out;
  // A lower bound: no escape is shorter than the bytes it replaces.
  out.reserve(text.size());
  append_escaped(out, text, delimiter);
  return out;
}

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  append_escaped(out, text, '"');
  out += '"';
}

void append_quoted_char(std::string& out, char character) {
  out += '\'';
  // With one byte in view, a lead byte such as 0xC3 lacks its continuation and comes out as \xc3.
  append_escaped(out, std::string_view(&character, 1), '\'');
  out += '\'';
}

}  // namespace kiv::text
