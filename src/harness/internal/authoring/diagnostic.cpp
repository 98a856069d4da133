/*
 * Writes values as text for failure reports, each function appending to the caller's string and
 * keeping nothing between calls. Wide text is decoded to code points, gathered as UTF-8 and
 * escaped by the same text library that handles plain char text, while units that are no character
 * get an escape of their own. Numbers go through std::to_chars, and other values can be shown as
 * raw bytes or through a stream writer.
 */
#include "kiv/harness/diagnostic.h"

#include <charconv>
#include <locale>
#include <sstream>
#include <string>

#include "kiv/text/quote.h"
#include "kiv/text/utf8.h"

namespace kiv::harness::detail::printing {
namespace {

constexpr char kHex[] = "0123456789abcdef";

template <class Number>
void append_decimal(std::string& out, Number value) {
  // Enough for any long double in its shortest form.
  char digits[64];
  // std::to_chars ignores the locale and writes no terminator, so the text ends at `result.ptr`.
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  if (result.ec == std::errc{}) out.append(digits, result.ptr);
}

// Always two digits, high half first: 10 gives "0a".
void append_hex_byte(std::string& out, unsigned char byte) {
  out += kHex[byte >> 4];
  out += kHex[byte & 0xf];
}

// Leaves out the surrogates, 0xd800 to 0xdfff, which are only halves of a UTF-16 pair and have no
// valid UTF-8 form.
bool is_scalar_value(char32_t code_point) {
  return code_point <= 0x10ffff && (code_point < 0xd800 || code_point > 0xdfff);
}

// A unit that is no character, in the text core's escape for a character
// that does not print.
void append_unit_escape(std::string& out, std::uint32_t unit) {
  // Eight hex digits hold any 32-bit unit.
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits, unit, 16);
  out += "\\u{";
  out.append(digits, result.ptr);
  out += '}';
}

// Whole code points, as UTF-8 escaped by the one rule, and units that are
// none as \u{hex}. `next` takes the code point at `at` and moves past it;
// it returns false for a unit that is no character.
template <class Units, class Next>
void append_units(std::string& out, Units text, char delimiter, Next next) {
  std::string run;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    char32_t code_point = 0;
    // `next` must move `at` forward even when it returns false, or this loop would not end.
    if (next(text, at, code_point)) {
      text::append_utf8(run, code_point);
    } else {
      text::append_escaped(out, run, delimiter);
      run.clear();
      // Reads the unit from `start`, as `next` may return false without setting `code_point`.
      append_unit_escape(out, static_cast<std::uint32_t>(text[start]));
    }
  }
  text::append_escaped(out, run, delimiter);
}

template <class Units>
bool next_utf32(Units text, std::size_t& at, char32_t& code_point) {
  code_point = static_cast<char32_t>(text[at++]);
  return is_scalar_value(code_point);
}

bool next_utf16(std::u16string_view text, std::size_t& at, char32_t& code_point) {
  const char16_t unit = text[at++];
  if (unit < 0xd800 || unit > 0xdfff) {
    code_point = unit;
    return true;
  }
  // A low surrogate first, or a high one at the end or without a low one after it. Only the first
  // unit is consumed, so the one after it is decoded on its own. The size test must come before
  // `text[at]` is read.
  if (unit > 0xdbff || at == text.size() || text[at] < 0xdc00 || text[at] > 0xdfff) return false;
  // Each half carries ten bits: 0xd83d 0xde00 gives 0x10000 + 0xf400 + 0x200 = 0x1f600.
  code_point = 0x10000 + ((static_cast<char32_t>(unit) - 0xd800) << 10) +
               (static_cast<char32_t>(text[at]) - 0xdc00);
  ++at;
  return true;
}

template <class Units, class Next>
void append_quoted_units(std::string& out, Units text, Next next) {
  out += '"';
  append_units(out, text, '"', next);
  out += '"';
}

}  // namespace

void append_text(std::string& out, std::string_view text) {
  text::append_quoted(out, text);
}

void append_text(std::string& out, std::u16string_view text) {
  append_quoted_units(out, text, next_utf16);
}

void append_text(std::string& out, std::u32string_view text) {
  append_quoted_units(out, text, next_utf32<std::u32string_view>);
}

void append_text(std::string& out, std::wstring_view text) {
  // Where wchar_t is 16 bits wide, a character may take two units, so the text is copied to
  // char16_t and decoded as UTF-16.
  if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
    const std::u16string units(text.begin(), text.end());
    append_text(out, std::u16string_view(units));
  } else {
    append_quoted_units(out, text, next_utf32<std::wstring_view>);
  }
}

void append_char(std::string& out, char character) {
  text::append_quoted_char(out, character);
}

// Handled as a text of one unit, so an invalid code point comes out as an escape within the
// quotes.
void append_code_point(std::string& out, char32_t code_point) {
  out += '\'';
  append_units(out, std::u32string_view(&code_point, 1), '\'', next_utf32<std::u32string_view>);
  out += '\'';
}

void append_number(std::string& out, long long value) {
  append_decimal(out, value);
}

void append_number(std::string& out, unsigned long long value) {
  append_decimal(out, value);
}

// The shortest text that reads back as the same value: 0.1, 1e-09, inf, nan.
void append_number(std::string& out, float value) {
  append_decimal(out, value);
}

void append_number(std::string& out, double value) {
  append_decimal(out, value);
}

void append_number(std::string& out, long double value) {
  append_decimal(out, value);
}

void append_address(std::string& out, std::uintptr_t address) {
  if (address == 0) {
    out += "nullptr";
    return;
  }
  // Two hex digits for each byte, so the conversion always fits.
  char digits[2 * sizeof address];
  const auto result = std::to_chars(digits, digits + sizeof digits, address, 16);
  out += "0x";
  out.append(digits, result.ptr);
}

void append_byte(std::string& out, std::byte byte) {
  out += "0x";
  append_hex_byte(out, std::to_integer<unsigned char>(byte));
}

// `num`/`den` is the length of one tick in seconds.
void append_duration_unit(std::string& out, std::intmax_t num, std::intmax_t den) {
  struct Unit {
    std::intmax_t num;
    std::intmax_t den;
    const char* suffix;
  };
  // The units a duration is written in; SI prefixes beyond these overflow
  // std::intmax_t.
  static constexpr Unit units[] = {
      {1, 1'000'000'000'000'000'000, "as"},
      {1, 1'000'000'000'000'000, "fs"},
      {1, 1'000'000'000'000, "ps"},
      {1, 1'000'000'000, "ns"},
      {1, 1'000'000, "us"},
      {1, 1'000, "ms"},
      {1, 100, "cs"},
      {1, 10, "ds"},
      {1, 1, "s"},
      {10, 1, "das"},
      {100, 1, "hs"},
      {1'000, 1, "ks"},
      {1'000'000, 1, "Ms"},
      {1'000'000'000, 1, "Gs"},
      {1'000'000'000'000, 1, "Ts"},
      {1'000'000'000'000'000, 1, "Ps"},
      {1'000'000'000'000'000'000, 1, "Es"},
      {60, 1, "min"},
      {3'600, 1, "h"},
      {86'400, 1, "d"},
  };
  // Both numbers must match exactly, so the ratio has to be in lowest terms: 60/1 is "min", but
  // 120/2 would fall through to the brackets.
  for (const Unit& unit : units) {
    if (unit.num == num && unit.den == den) {
      out += unit.suffix;
      return;
    }
  }
  // A tick of 1/30 s gives "[1/30]s", and one of 5 s gives "[5]s".
  out += '[';
  append_decimal(out, num);
  if (den != 1) {
    out += '/';
    append_decimal(out, den);
  }
  out += "]s";
}

void append_object_bytes(std::string& out, const unsigned char* bytes, std::size_t size) {
  // Enough to tell two small values apart without flooding the report.
  constexpr std::size_t shown = 64;
  // The full size is given even when only the first bytes follow: the bytes 1 and 255 give
  // "<2-byte object 01 ff>".
  out += '<';
  append_decimal(out, size);
  out += "-byte object";
  for (std::size_t i = 0; i < size && i < shown; ++i) {
    out += ' ';
    append_hex_byte(out, bytes[i]);
  }
  if (size > shown) out += " ...";
  out += '>';
}

void append_plain(std::string& out, std::string_view piece) {
  out += piece;
}

void append_streamed(std::string& out, StreamWriter write, const void* value) {
  std::ostringstream stream;
  // The same text whatever locale the program set.
  stream.imbue(std::locale::classic());
  write(stream, value);
  // Escaped but not quoted, as the value need not be a string.
  text::append_escaped(out, stream.view());
}

}  // namespace kiv::harness::detail::printing
