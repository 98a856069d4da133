/*
 * Checks the UTF-8 decoder on invalid and valid input. The first test compares whole repaired
 * strings; the second steps through a valid text one code point at a time.
 */
#include "escaping/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Utf8, LossyTextReplacesEachMaximalInvalidSubpart) {
  // U+FFFD, the replacement character, encoded in UTF-8.
  const std::string replacement = "\xEF\xBF\xBD";
  // A cut-off but valid start such as E2 86 becomes one replacement, while C0 can never start a
  // sequence, so C0 AF becomes two. The row with a NUL passes its length, 6, because construction
  // from a bare literal would stop at the NUL.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"plain", "plain"},
      {"\xE2\x86\x92 \xE2\x80\x94 \xF0\x9F\x90\xA6", "\xE2\x86\x92 \xE2\x80\x94 \xF0\x9F\x90\xA6"},
      {"a\xFFz", "a" + replacement + "z"},
      {"\x80", replacement},                                      // lone continuation
      {"\xE2\x86", replacement},                                  // cut short at the end
      {"\xE2\x86z", replacement + "z"},                           // cut short before ASCII
      {"\xC0\xAF", replacement + replacement},                    // overlong
      {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
      {std::string("nul\0in", 6), std::string("nul\0in", 6)},
  };
  for (const auto& [input, expected] : cases) {
    std::string out;
    harness::append_lossy_utf8(out, input);
    EXPECT_EQ(out, expected) << input;
  }
}

TEST(Utf8, DecodesCodePointsAndLengths) {
  const std::string text = "a\xC3\xA9\xE2\x86\x92\xF0\x9F\x90\xA6";
  const std::vector<std::pair<char32_t, std::size_t>> expected{
      {U'a', 1}, {U'\u00E9', 2}, {U'\u2192', 3}, {U'\U0001F426', 4}};
  std::size_t at = 0;
  for (const auto& [code_point, length] : expected) {
    const harness::Utf8Step step = harness::decode_utf8(text, at);
    EXPECT_TRUE(step.valid);
    EXPECT_EQ(step.code_point, code_point);
    EXPECT_EQ(step.length, length);
    // The offset moves through 0, 1, 3 and 6 and ends at 10, the size of the text.
    at += step.length;
  }
  EXPECT_EQ(at, text.size());
}

}  // namespace
