/*
 * Checks how text is made visible, by comparing exact output: characters that do not print, broken
 * UTF-8, the delimiter and the backslash become escapes, and other text passes unchanged. Each
 * case is a lambda handed to the harness while its namespace-scope constant is initialised. The
 * helpers start from an empty string, so a result holds just what one call appended. Two code
 * point lists probe the table of characters that do not print from both sides, and the buffer case
 * compares its output with prefixes of what escaped() returns.
 */
#include "kiv/text/quote.h"

#include "kiv/text/utf8.h"

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiv/harness.h"

namespace {

std::string quoted(std::string_view input) {
  std::string out;
  kiv::text::append_quoted(out, input);
  return out;
}

std::string quoted_char(char character) {
  std::string out;
  kiv::text::append_quoted_char(out, character);
  return out;
}

const kiv::harness::Registered texts =
    kiv::harness::test("quote::texts_escape_what_does_not_print_and_keep_the_rest", [] {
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
      for (const auto& [input, expected] : cases) {
        KIV_CONTEXT(input);
        kiv::harness::check_eq(quoted(input), expected);
      }
    });

// append_utf8 writes U+FFFD for a surrogate or a value above U+10FFFF, so neither can go in the
// lists below.
std::string utf8(char32_t code_point) {
  std::string out;
  kiv::text::append_utf8(out, code_point);
  return out;
}

std::string hex_escape(char32_t code_point) {
  // Room for any 32-bit value: eight digits, the four characters around them and the NUL take 13
  // bytes.
  char digits[16];
  std::snprintf(digits, sizeof digits, "\\u{%x}", static_cast<unsigned>(code_point));
  return digits;
}

// Both ends of every range of characters that do not print, and a printing
// neighbour on each side, so that an off-by-one in the table shows; then
// letters, a combining accent, CJK, Hangul and emoji, kept as they are.
const kiv::harness::Registered every_character =
    kiv::harness::test("quote::every_character_that_does_not_print_is_escaped", [] {
      // The ends here pair with neighbours in `kept`: 0x600 and 0x605 with 0x5ff and 0x606, for
      // example.
      const std::vector<char32_t> escaped = {
          0xad,     0x34f,    0x600,    0x605,   0x61c,   0x6dd,   0x70f,   0x890,   0x891,
          0x8e2,    0x115f,   0x1160,   0x17b4,  0x17b5,  0x180b,  0x180e,  0x180f,  0x200b,
          0x200f,   0x2028,   0x202e,   0x2060,  0x2064,  0x2065,  0x2066,  0x2069,  0x206f,
          0x2800,   0x3164,   0xe000,   0xf8ff,  0xfdd0,  0xfdef,  0xfe00,  0xfe0f,  0xfeff,
          0xffa0,   0xfff0,   0xfffb,   0xfffe,  0xffff,  0x1fffe, 0x1ffff, 0x110bd, 0x110cd,
          0x13430,  0x1343f,  0x1bca0,  0x1bca3, 0x1d173, 0x1d17a, 0xdfffe, 0xe0000, 0xe0001,
          0xe007f,  0xe0100,  0xe01ef,  0xe01f0, 0xe0fff, 0xefffe, 0xf0000, 0xffffd, 0xfffff,
          0x100000, 0x10fffd, 0x10ffff,
      };
      for (const char32_t code_point : escaped) {
        // Named so that it lives through both checks of this pass; an unnamed temporary would be
        // gone at the semicolon.
        const kiv::harness::Context code_point_context("code point", hex_escape(code_point));
        // The string from utf8() lasts until the end of the full expression, so the view is valid
        // while quoted() reads it.
        kiv::harness::check_eq(quoted(std::string_view(utf8(code_point))),
                               "\"" + hex_escape(code_point) + "\"");
        KIV_CHECK(kiv::text::is_non_printing(code_point));
      }
      const std::vector<char32_t> kept = {
          0xe9,    0x301,   0x4e2d,  0xac00,  0x1100,  0x1f600, 0xa0,    0xac,    0xae,    0x34e,
          0x350,   0x5ff,   0x606,   0x61b,   0x61d,   0x6de,   0x710,   0x892,   0x8e3,   0x115e,
          0x1161,  0x17b3,  0x17b6,  0x180a,  0x1810,  0x200a,  0x2030,  0x205f,  0x2070,  0x27ff,
          0x2801,  0x3163,  0x3165,  0xf900,  0xfdcf,  0xfdf0,  0xfdff,  0xfe10,  0xfefc,  0xff9f,
          0xffa1,  0xffef,  0xfffc,  0xfffd,  0x1fffd, 0x110be, 0x110ce, 0x1342f, 0x1bc9f, 0x1bca4,
          0x1d172, 0x1d17b, 0x1f426, 0x20000, 0xdfffd, 0xe1000, 0xefffd,
      };
      for (const char32_t code_point : kept) {
        const kiv::harness::Context code_point_context("code point", hex_escape(code_point));
        // Holds because the list has no double quote or backslash, which print and are escaped all
        // the same.
        kiv::harness::check_eq(quoted(std::string_view(utf8(code_point))),
                               "\"" + utf8(code_point) + "\"");
      }
    });

const kiv::harness::Registered delimiter =
    kiv::harness::test("quote::escaped_text_takes_the_delimiter_of_its_message", [] {
      kiv::harness::check_eq(kiv::text::escaped("plain --word", '\''), "plain --word");
      // Of the three quote marks, just the one passed as delimiter gains a backslash.
      kiv::harness::check_eq(kiv::text::escaped("it's \"q\" `t`", '\''), R"(it\'s "q" `t`)");
      kiv::harness::check_eq(kiv::text::escaped("a`b", '`'), R"(a\`b)");
      // C2 9B is one character, U+009B, hence a single escape. The printing part of each terminal
      // sequence stays.
      kiv::harness::check_eq(kiv::text::escaped("\x1b]0;TITLE\x07\x1b[2J\rfake\xC2\x9b"),
                             R"(\u{1b}]0;TITLE\u{7}\u{1b}[2J\rfake\u{9b})");
      // With no delimiter passed, the single quote is kept, while the backslash is still doubled.
      kiv::harness::check_eq(kiv::text::escaped(std::string_view("nul\0'\\", 6)), R"(nul\0'\\)");
    });

// The allocation-free form writes what escaped() gives, as far as whole
// characters and whole escapes fit.
const kiv::harness::Registered into_a_buffer =
    kiv::harness::test("quote::escaping_into_a_buffer_stops_before_what_does_not_fit_whole", [] {
      const std::string_view input = "a`\x1b[2J\xC3\xA9\xFF";
      // Nine input bytes become 18: a is 1, the backtick 2, the escape character 6, [2J 3, é 2 and
      // the bad byte 4.
      const std::string full = kiv::text::escaped(input, '`');
      // Pinned first because the checks below take prefixes of it; a mistake shared by both
      // functions would otherwise pass.
      kiv::harness::require_eq(full, "a\\`\\u{1b}[2J\xC3\xA9\\xff");
      // `room` and `written` count output bytes, `consumed` input bytes: nine bytes written can
      // stand for three consumed.
      struct Cut {
        std::size_t room;
        std::size_t written;
        std::size_t consumed;
      };
      for (const Cut cut : {
               Cut{0, 0, 0},    // no room
               Cut{2, 1, 1},    // a, not half of \`
               Cut{8, 3, 2},    // a\`, not part of \u{1b}
               Cut{9, 9, 3},    // a\`\u{1b}
               Cut{13, 12, 6},  // ...[2J, not half of the é
               Cut{17, 14, 8},  // ...é, not part of \xff
               Cut{64, 18, 9},  // all of it
           }) {
        // As large as the biggest `room` above; a row with more needs a larger buffer, or the span
        // would run past it.
        char buffer[64];
        const kiv::text::EscapedPart part =
            kiv::text::escape_into(std::span<char>(buffer, cut.room), input, '`');
        KIV_CONTEXT(cut.room);
        kiv::harness::check_eq(part.written, cut.written);
        kiv::harness::check_eq(part.consumed, cut.consumed);
        kiv::harness::check_eq(std::string_view(buffer, part.written), full.substr(0, cut.written));
      }
      // A broken sequence shows byte by byte, so as many of its bytes as fit.
      for (const Cut cut : {Cut{4, 1, 1}, Cut{5, 5, 2}, Cut{8, 5, 2}, Cut{9, 9, 3}}) {
        // The full output takes 1 + 4 + 4 bytes. Room 8 leaves three after the first escape, one
        // too few for the second, so `consumed` stops at 2, inside the broken sequence.
        char buffer[16];
        const kiv::text::EscapedPart part =
            kiv::text::escape_into(std::span<char>(buffer, cut.room), "a\xE2\x86", '`');
        KIV_CONTEXT(cut.room);
        kiv::harness::check_eq(part.written, cut.written);
        kiv::harness::check_eq(part.consumed, cut.consumed);
        kiv::harness::check_eq(std::string_view(buffer, part.written),
                               std::string_view("a\\xe2\\x86").substr(0, cut.written));
      }
    });

const kiv::harness::Registered chars =
    kiv::harness::test("quote::chars_follow_the_same_rule_between_single_quotes", [] {
      kiv::harness::check_eq(quoted_char('x'), "'x'");
      kiv::harness::check_eq(quoted_char('"'), R"('"')");
      kiv::harness::check_eq(quoted_char('\''), R"('\'')");
      kiv::harness::check_eq(quoted_char('\n'), R"('\n')");
      kiv::harness::check_eq(quoted_char('\0'), R"('\0')");
      kiv::harness::check_eq(quoted_char('\x1b'), R"('\u{1b}')");
      // A lone byte from 0x80 up is never a whole UTF-8 character, so it takes the \x form.
      kiv::harness::check_eq(quoted_char('\xff'), R"('\xff')");
    });

}  // namespace
