#include "kiv/text/quote.h"

#include <gtest/gtest.h>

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
