#include "kiv/text/quote.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "encoding/units.h"

namespace kiv::text {
namespace {

using detail::as_is;
using detail::Piece;
using detail::replaced_by;
using detail::Unit;

constexpr char kHex[] = "0123456789abcdef";

// The length of \xNN, the escape of each byte of an invalid sequence.
constexpr std::size_t kByteEscape = 4;

// The rule of the quoted form, with room for the longest escape of a unit:
// \u{10ffff}, or the three bytes of an invalid sequence as \xNN each.
class QuoteRule {
 public:
  explicit QuoteRule(char delimiter) : delimiter_(delimiter) {}

  Piece operator()(const Unit& unit) {
    if (!unit.valid) {
      // Byte by byte, so that every byte of a broken sequence shows.
      std::size_t size = 0;
      for (const char c : unit.bytes) {
        const auto byte = static_cast<unsigned char>(c);
        buffer_[size++] = '\\';
        buffer_[size++] = 'x';
        buffer_[size++] = kHex[byte >> 4];
        buffer_[size++] = kHex[byte & 0xf];
      }
      return replaced_by({buffer_.data(), size});
    }
    const char32_t cp = unit.code_point;
    switch (cp) {
      case '\\':
        return replaced_by("\\\\");
      case '\t':
        return replaced_by("\\t");
      case '\r':
        return replaced_by("\\r");
      case '\n':
        return replaced_by("\\n");
      case '\0':
        return replaced_by("\\0");
      default:
        break;
    }
    if (delimiter_ != '\0' && cp == static_cast<unsigned char>(delimiter_)) {
      buffer_[0] = '\\';
      buffer_[1] = delimiter_;
      return replaced_by({buffer_.data(), 2});
    }
    if (is_non_printing(cp)) return replaced_by(code_point_escape(cp));
    return as_is();
  }

 private:
  std::string_view code_point_escape(char32_t cp) {
    std::size_t size = 0;
    buffer_[size++] = '\\';
    buffer_[size++] = 'u';
    buffer_[size++] = '{';
    bool started = false;
    for (int shift = 20; shift >= 0; shift -= 4) {
      const std::uint32_t digit = (cp >> shift) & 0xf;
      if (digit != 0 || started || shift == 0) {
        buffer_[size++] = kHex[digit];
        started = true;
      }
    }
    buffer_[size++] = '}';
    return {buffer_.data(), size};
  }

  char delimiter_;
  std::array<char, 3 * kByteEscape> buffer_{};
};

}  // namespace

void append_escaped(std::string& out, std::string_view text, char delimiter) {
  detail::append_encoded(out, text, QuoteRule(delimiter));
}

EscapedPart escape_into(std::span<char> out, std::string_view text, char delimiter) {
  QuoteRule rule(delimiter);
  EscapedPart done;
  const auto put = [&](std::string_view piece) {
    std::copy(piece.begin(), piece.end(), out.begin() + static_cast<std::ptrdiff_t>(done.written));
    done.written += piece.size();
  };
  detail::for_each_unit(text, [&](const Unit& unit) {
    const Piece piece = rule(unit);
    const std::string_view whole = piece.kept ? unit.bytes : piece.text;
    const std::size_t room = out.size() - done.written;
    if (whole.size() <= room) {
      put(whole);
      done.consumed += unit.bytes.size();
      return true;
    }
    if (!unit.valid) {
      // A broken sequence shows byte by byte: as many of its bytes as fit.
      const std::size_t bytes = room / kByteEscape;
      put(whole.substr(0, bytes * kByteEscape));
      done.consumed += bytes;
    }
    return false;
  });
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
