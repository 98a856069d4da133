#include "kiv/text/quote.h"

#include "kiv/text/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::string quoted(std::string_view input) {
  std::string out;
  text::append_quoted(out, input);
  return out;
}

std::string quoted_char(char character) {
  std::string out;
  text::append_quoted_char(out, character);
  return out;
}

TEST(Quote, TextsEscapeWhatDoesNotPrintAndKeepTheRest) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"", R"("")"},
      {"kiv", R"("kiv")"},
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"it's", R"("it's")"},
      {"a\tb\rc\nd", R"("a\tb\rc\nd")"},
      {std::string_view("nul\0!", 5), R"("nul\0!")"},
      {"bell\a esc\x1b del\x7f", R"("bell\u{7} esc\u{1b} del\u{7f}")"},
      {"\xC2\x85", R"("\u{85}")"},  // a C1 control
      {"\xC2\xAD", R"("\u{ad}")"},  // soft hyphen
      {"a\xE2\x80\x8B"
       "b",
       R"("a\u{200b}b")"},                // zero-width space
      {"\xE2\x80\xAE", R"("\u{202e}")"},  // right-to-left override
      {"\xE2\x80\xA8", R"("\u{2028}")"},  // line separator
      {"\xEF\xBB\xBF", R"("\u{feff}")"},  // byte-order mark
      {"\xEF\xBF\xBF", R"("\u{ffff}")"},  // a noncharacter
      {"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x90\xA6",
       "\"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x90\xA6\""},
      {"bad \xFF byte", R"("bad \xff byte")"},
      {"\xE2\x86", R"("\xe2\x86")"},          // every byte of a broken sequence
      {"\xED\xA0\x80", R"("\xed\xa0\x80")"},  // a surrogate
      {"\xC0\xAF"
       "ok",
       R"("\xc0\xafok")"},  // overlong, then text again
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(quoted(input), expected) << input;
}

std::string utf8(char32_t code_point) {
  std::string out;
  text::append_utf8(out, code_point);
  return out;
}

std::string hex_escape(char32_t code_point) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "\\u{%x}", static_cast<unsigned>(code_point));
  return digits;
}

// Both ends of every range of invisible characters, and a printing
// neighbour on each side, so that an off-by-one in the table shows.
TEST(Quote, EveryInvisibleFormatAndDirectionCharacterIsEscaped) {
  const std::vector<char32_t> escaped = {
      0xad,    0x600,   0x605,   0x61c,   0x6dd,   0x70f,   0x890,   0x891,   0x8e2,   0x180e,
      0x200b,  0x200f,  0x2028,  0x202e,  0x2060,  0x2064,  0x2066,  0x2067,  0x2069,  0x206f,
      0xfe00,  0xfe0f,  0xfeff,  0xfff9,  0xfffb,  0x110bd, 0x110cd, 0x13430, 0x1343f, 0x1bca0,
      0x1bca3, 0x1d173, 0x1d17a, 0xe0000, 0xe0001, 0xe0020, 0xe007f, 0xe0100, 0xe01ef,
  };
  for (const char32_t code_point : escaped) {
    EXPECT_EQ(quoted(std::string_view(utf8(code_point))), "\"" + hex_escape(code_point) + "\"")
        << hex_escape(code_point);
    EXPECT_TRUE(text::is_non_printing(code_point)) << hex_escape(code_point);
  }
  const std::vector<char32_t> kept = {
      0xa0,    0xac,    0xae,    0x5ff,   0x606,   0x61b,   0x61d,   0x6de,   0x710,   0x892,
      0x8e3,   0x1810,  0x200a,  0x2030,  0x205f,  0x2070,  0xfdff,  0xfe10,  0xfefc,  0xfffc,
      0x110be, 0x110ce, 0x1342f, 0x1bc9f, 0x1bca4, 0x1d172, 0x1d17b, 0xe01f0, 0x1f426,
  };
  for (const char32_t code_point : kept) {
    EXPECT_EQ(quoted(std::string_view(utf8(code_point))), "\"" + utf8(code_point) + "\"")
        << hex_escape(code_point);
  }
}

TEST(Quote, EscapedTextTakesTheDelimiterOfItsMessage) {
  EXPECT_EQ(text::escaped("plain --word", '\''), "plain --word");
  EXPECT_EQ(text::escaped("it's \"q\" `t`", '\''), R"(it\'s "q" `t`)");
  EXPECT_EQ(text::escaped("a`b", '`'), R"(a\`b)");
  EXPECT_EQ(text::escaped("\x1b]0;TITLE\x07\x1b[2J\rfake\xC2\x9b"),
            R"(\u{1b}]0;TITLE\u{7}\u{1b}[2J\rfake\u{9b})");
  EXPECT_EQ(text::escaped(std::string_view("nul\0'\\", 6)), R"(nul\0'\\)");
}

TEST(Quote, CharsFollowTheSameRuleBetweenSingleQuotes) {
  EXPECT_EQ(quoted_char('x'), "'x'");
  EXPECT_EQ(quoted_char('"'), R"('"')");
  EXPECT_EQ(quoted_char('\''), R"('\'')");
  EXPECT_EQ(quoted_char('\n'), R"('\n')");
  EXPECT_EQ(quoted_char('\0'), R"('\0')");
  EXPECT_EQ(quoted_char('\x1b'), R"('\u{1b}')");
  EXPECT_EQ(quoted_char('\xff'), R"('\xff')");
}

}  // namespace
