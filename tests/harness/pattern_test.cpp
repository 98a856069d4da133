/*
 * Checks a regular expression engine in three ways: against std::regex over a shared table, on
 * texts of about 200 KB and more, and on patterns it must refuse with an exact message. Compiling
 * gives a variant that holds either the pattern or an error text. The first two tests go through a
 * helper that reduces this to a bool, while the refusal test reads the error itself.
 */
#include "authoring/pattern.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <variant>

namespace {

// Searches for the pattern at any position of the text. A pattern that does not compile is
// recorded as a test failure before false is returned, so a caller that expects false cannot pass
// by a compile error.
bool matches(std::string_view pattern, std::string_view text) {
  const auto compiled = kiv::harness::detail::Pattern::compile(pattern);
  if (const auto* error = std::get_if<std::string>(&compiled)) {
    ADD_FAILURE() << "pattern " << pattern << ": " << *error;
    return false;
  }
  return std::get<kiv::harness::detail::Pattern>(compiled).search(text);
}

struct Row {
  std::string_view pattern;
  std::string_view text;
};

// Patterns the engine shares with the standard library's ECMAScript
// grammar, and texts that do and do not match them: both must agree.
constexpr Row same_as_ecmascript[] = {
    {"", ""},
    {"", "anything"},
    {"tree defect", "error: tree defect: id"},
    {"tree defect", "tree defec"},
    {"command 'put', id '[a-z]+'", "command 'put', id 'mode'"},
    {"command 'put', id '[a-z]+'", "command 'put', id 'Mode'"},
    {"^abort", "abort here"},
    {"^abort", "not abort"},
    {"here$", "abort here"},
    {"here$", "here\n"},
    {"a.c", "abc"},
    {"a.c", "a\nc"},
    {"colou?r", "color"},
    {"colou?r", "colouur"},
    {"x{2,3}y", "xxy"},
    {"x{2,3}y", "xy"},
    {"x{2}", "x"},
    {"x{2,}", "xxxxx"},
    {"(ab|cd)+e", "cdabe"},
    {"(?:ab|cd)+e", "ae"},
    {"\\d+ bytes", "leaked 42 bytes"},
    {"\\D\\W\\S", "a. "},
    {"\\bid\\b", "the id is"},
    {"\\bid\\b", "hidden"},
    {"\\Bid", "hidden"},
    {"[^0-9]", "0123"},
    {"[\\d.]+", "1.5"},
    {"[a\\-z]", "-"},
    {"[\\w-]", "-"},
    {"\\(unclosed\\)", "(unclosed)"},
    {"\\x41\\u0042", "AB"},
    {"tab\\there", "tab\there"},
    {"a|", "zzz"},
    {"e*?END", "eeeEND"},
};

TEST(Pattern, MatchesAsTheEcmaScriptGrammarDoes) {
  for (const Row& row : same_as_ecmascript) {
    const std::string pattern(row.pattern);
    const std::string text(row.text);
    // The table holds no expected results: std::regex supplies them here, so a new row needs just
    // a pattern and a text. For "x{2,3}y" in "xy" it gives false, as one x is below the minimum of
    // two.
    const bool expected = std::regex_search(text, std::regex(pattern));
    EXPECT_EQ(matches(row.pattern, row.text), expected) << row.pattern << " in " << row.text;
  }
}

// What a dying process may write: a long text, on one line or many (the
// standard library's matcher overflows its stack at 32 KB). The
// match takes linear time and a stack that does not grow with the text.
TEST(Pattern, LongTextsNeitherOverflowTheStackNorTakeQuadraticTime) {
  std::string one_line(256 << 10, 'e');
  std::string lines;
  for (int i = 0; i < 5'000; ++i) lines += "==12345== at 0x4005F6: main (leak.c:7)\n";
  // END comes last, so a pattern such as "e*END" has to get through 262144 characters of one_line
  // before it can succeed.
  for (std::string* text : {&one_line, &lines}) *text += "END";
  for (const std::string_view pattern : {".*END", "e*END", "[^X]*END", "(.|\\n)*END", ".*e"}) {
    EXPECT_TRUE(matches(pattern, one_line)) << pattern;
  }
  EXPECT_TRUE(matches("(.|\\n)*END", lines));
  // Nested repetition, where a backtracking matcher takes exponential time.
  EXPECT_FALSE(matches("(a*)*b", std::string(100'000, 'a') + "c"));
  EXPECT_TRUE(matches("leak\\.c:\\d+", lines));
  // END does stand at the start of the last line, so false here shows that ^ holds at the start of
  // the text and not after a line break.
  EXPECT_FALSE(matches("^END", lines));
  EXPECT_FALSE(matches("(.|\\n)*NOT THERE", lines));
}

TEST(Pattern, RefusesWhatItCannotMatchWithItsMessage) {
  constexpr struct {
    std::string_view pattern;
    std::string_view message;
  } refused[] = {
      {"(unclosed", "an unmatched '(' at offset 9"},
      {"closed)", "an unmatched ')' at offset 6"},
      {"[abc", "an unmatched '[' at offset 4"},
      {"*a", "nothing to repeat at offset 0"},
      {"(a)\\1", "backreferences are not supported at offset 4"},
      {"a(?=b)", "lookaround and named groups are not supported at offset 1"},
      {"[z-a]", "a class range out of order at offset 4"},
      {"x{3,2}", "a repetition whose maximum is below its minimum at offset 6"},
      {"\\q", "an unknown escape '\\q' at offset 1"},
      {"end\\", "a pattern that ends with a backslash at offset 4"},
      {"(a{1000}){1000}", "a pattern that expands to more than 100000 instructions"},
  };
  for (const auto& row : refused) {
    const auto compiled = kiv::harness::detail::Pattern::compile(row.pattern);
    const auto* error = std::get_if<std::string>(&compiled);
    // An assertion, as the next line dereferences the pointer, which is null if the pattern
    // compiled.
    ASSERT_NE(error, nullptr) << row.pattern;
    EXPECT_EQ(*error, row.message);
  }
  // The 201st '(' is at offset 200 and the message gives the offset after it. The depth limit has
  // to act during parsing, well before the 10000 levels are read.
  const std::string deep = std::string(10'000, '(') + std::string(10'000, ')');
  const auto nested = kiv::harness::detail::Pattern::compile(deep);
  ASSERT_TRUE(std::holds_alternative<std::string>(nested));
  EXPECT_EQ(std::get<std::string>(nested), "groups nested more than 200 deep at offset 201");
}

}  // namespace
