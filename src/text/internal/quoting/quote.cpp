#include "kiv/text/quote.h"

#include <cstdint>

#include "kiv/text/utf8.h"

namespace text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_code_point_escape(std::string& out, char32_t cp) {
  out += "\\u{";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    const std::uint32_t digit = (cp >> shift) & 0xf;
    if (digit != 0 || started || shift == 0) {
      out += kHex[digit];
      started = true;
    }
  }
  out += '}';
}

void append_byte_escape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xf];
}

}  // namespace

void append_escaped(std::string& out, std::string_view text, char delimiter) {
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Step step = decode_utf8(text, at);
    if (!step.valid) {
      // Byte by byte, so that every byte of a broken sequence shows.
      append_byte_escape(out, static_cast<unsigned char>(text[at]));
      ++at;
      continue;
    }
    switch (step.code_point) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (delimiter != '\0' && step.code_point == static_cast<unsigned char>(delimiter)) {
          out += '\\';
          out += delimiter;
        } else if (is_non_printing(step.code_point)) {
          append_code_point_escape(out, step.code_point);
        } else {
          out.append(text.substr(at, step.length));
        }
    }
    at += step.length;
  }
}

std::string escaped(std::string_view text, char delimiter) {
  std::string out;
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
  append_escaped(out, std::string_view(&character, 1), '\'');
  out += '\'';
}

}  // namespace text
