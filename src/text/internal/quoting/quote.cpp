#include "kiv/text/quote.h"

#include <cstdint>

#include "kiv/text/utf8.h"

namespace text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Code points that do not print: the C0 and C1 controls, DEL, the line and
// paragraph separators, and the invisible format characters (zero-width
// spaces and joiners, direction marks and overrides, the byte-order mark).
bool is_non_printing(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7f && cp <= 0x9f)) return true;
  if (cp == 0xad || cp == 0x2028 || cp == 0x2029 || cp == 0xfeff) return true;
  if (cp >= 0x200b && cp <= 0x200f) return true;
  if (cp >= 0x202a && cp <= 0x202e) return true;
  if (cp >= 0x2060 && cp <= 0x2064) return true;
  if (cp >= 0xfff9 && cp <= 0xfffb) return true;
  return cp == 0xfffe || cp == 0xffff;
}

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

// The text between the quotes; `quote` is the delimiter that needs a
// backslash.
void append_escaped(std::string& out, std::string_view text, char quote) {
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
        if (step.code_point == static_cast<unsigned char>(quote)) {
          out += '\\';
          out += quote;
        } else if (is_non_printing(step.code_point)) {
          append_code_point_escape(out, step.code_point);
        } else {
          out.append(text.substr(at, step.length));
        }
    }
    at += step.length;
  }
}

}  // namespace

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
