// Every encoder of the text core against the same hostile texts: each row
// says what each format makes of its input.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiv/harness.h"
#include "kiv/text/json.h"
#include "kiv/text/quote.h"
#include "kiv/text/roff.h"
#include "kiv/text/shell.h"
#include "kiv/text/xml.h"

namespace {

// One input with the exact bytes each format must make of it. The rows use designated
// initializers, which must follow the order of these members. A new format needs a member here, an
// entry in kFormats and a value in every row; a member left out of a row is an empty expectation.
struct Row {
  std::string_view name;
  // Owns its bytes and carries its length, because one input holds a NUL that a plain C string
  // would end at.
  std::string input;
  // Double-quoted, with controls, U+2028, U+202E and U+FFFE written as escapes. A byte that is not
  // valid UTF-8 keeps its value, as in \xff, where the JSON, XML and roff forms replace it with
  // U+FFFD.
  std::string quoted;
  std::string json;
  // Tab, line feed and carriage return stay as they are; the other C0 controls and U+FFFE become
  // U+FFFD, since XML 1.0 cannot hold them even as references.
  std::string xml_text;
  // Includes its own double quotes. Tab, line feed and carriage return become &#9;, &#10; and
  // &#13;, because an XML reader turns the literal characters into spaces inside an attribute.
  std::string xml_attribute;
  // A backslash becomes \e, every hyphen becomes \- and each C0 control or DEL becomes one space,
  // so a line feed in the input cannot start a new roff line.
  std::string roff_word;
  // Differs from roff_word only in hyphens: a-b keeps its own, while -rf and (--all) have theirs
  // marked, even behind the parenthesis.
  std::string roff_prose;
  // Wrapped in double quotes, so an inner one is written \(dq, as a bare one would end the
  // argument. Hyphens are left alone.
  std::string roff_argument;
  // Within single quotes sh has no escape, so a quote closes the word, adds \' and reopens it:
  // it's gives 'it'\''s'. NUL is dropped, and other bytes, even invalid ones, pass unchanged.
  std::string sh;
  // Fish does honour a backslash within single quotes, so both the quote and the backslash get one
  // in front: it's gives 'it\'s' and a\b gives 'a\\b'.
  std::string fish;
};

struct Format {
  std::string_view name;
  // A pointer to member picks this format's column out of whichever row is being tested.
  std::string Row::*expected;
  std::string (*encode)(std::string_view);
};

// Adapts an encoder that appends to a string to the returning signature Format::encode wants. The
// encoder is a template argument, so each instantiation is an ordinary function whose address fits
// a plain function pointer.
template <void (*Append)(std::string&, std::string_view)>
std::string appended(std::string_view text) {
  std::string out;
  Append(out, text);
  return out;
}

// Ties each encoder to its column. The roff and shell encoders already return a string and need no
// adapter.
const std::vector<Format> kFormats = {
    {"quoted", &Row::quoted, appended<kiv::text::append_quoted>},
    {"json", &Row::json, appended<kiv::text::append_json_string>},
    {"xml text", &Row::xml_text, appended<kiv::text::append_xml_text>},
    {"xml attribute", &Row::xml_attribute, appended<kiv::text::append_xml_attribute>},
    {"roff word", &Row::roff_word, kiv::text::roff_word},
    {"roff prose", &Row::roff_prose, kiv::text::roff_prose},
    {"roff argument", &Row::roff_argument, kiv::text::roff_argument},
    {"sh", &Row::sh, kiv::text::sh_word},
    {"fish", &Row::fish, kiv::text::fish_word},
};

// Reserves the full size first, so the long inputs are built without regrowing: the 7-byte piece
// of the last row repeated 65536 times makes 458752 bytes.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// U+FFFD, which the formats that must stay valid UTF-8 write for each
// invalid sequence.
const std::string kR = "\xEF\xBF\xBD";

std::vector<Row> hostile_rows() {
  // Long enough that an encoder slower than linear shows as a timeout.
  constexpr std::size_t kTimes = std::size_t{1} << 16;
  // Some literals are split, as in "\x9B" "2J", because a hex escape takes every hex digit that
  // follows and would swallow the 2. The number of kR in a row is part of the rule: the cut-short
  // E2 86 gives one, but C0 AF gives two and the surrogate ED A0 80 gives three, one for each
  // byte.
  return {
      {
          .name = "quotes of each kind",
          .input = R"("it's" `x`)",
          .quoted = R"("\"it's\" `x`")",
          .json = R"("\"it's\" `x`")",
          .xml_text = R"("it's" `x`)",
          .xml_attribute = R"("&quot;it's&quot; `x`")",
          .roff_word = R"("it's" `x`)",
          .roff_prose = R"("it's" `x`)",
          .roff_argument = R"("\(dqit's\(dq `x`")",
          .sh = R"('"it'\''s" `x`')",
          .fish = R"('"it\'s" `x`')",
      },
      {
          .name = "backslashes",
          .input = R"(a\b\\)",
          .quoted = R"("a\\b\\\\")",
          .json = R"("a\\b\\\\")",
          .xml_text = R"(a\b\\)",
          .xml_attribute = R"("a\b\\")",
          .roff_word = R"(a\eb\e\e)",
          .roff_prose = R"(a\eb\e\e)",
          .roff_argument = R"("a\eb\e\e")",
          .sh = R"('a\b\\')",
          .fish = R"('a\\b\\\\')",
      },
      {
          .name = "NUL",
          .input = std::string("a\0b", 3),
          .quoted = R"("a\0b")",
          .json = R"("a\u0000b")",
          .xml_text = "a" + kR + "b",
          .xml_attribute = "\"a" + kR + "b\"",
          .roff_word = "a b",
          .roff_prose = "a b",
          .roff_argument = "\"a b\"",
          .sh = "'ab'",
          .fish = "'ab'",
      },
      {
          .name = "C0 controls and DEL",
          .input = "\t\n\r\x01\x1b[2J\x7f",
          .quoted = R"("\t\n\r\u{1}\u{1b}[2J\u{7f}")",
          .json = "\"\\t\\n\\r\\u0001\\u001b[2J\x7f\"",
          .xml_text = "\t\n\r" + kR + kR + "[2J\x7f",
          .xml_attribute = "\"&#9;&#10;&#13;" + kR + kR + "[2J\x7f\"",
          .roff_word = "     [2J ",
          .roff_prose = "     [2J ",
          .roff_argument = "\"     [2J \"",
          .sh = "'\t\n\r\x01\x1b[2J\x7f'",
          .fish = "'\t\n\r\x01\x1b[2J\x7f'",
      },
      {
          .name = "C1 controls",
          .input = "\xC2\x85\xC2\x9B"
                   "2J",
          .quoted = R"("\u{85}\u{9b}2J")",
          .json = "\"\xC2\x85\xC2\x9B"
                  "2J\"",
          .xml_text = "\xC2\x85\xC2\x9B"
                      "2J",
          .xml_attribute = "\"\xC2\x85\xC2\x9B"
                           "2J\"",
          .roff_word = "\xC2\x85\xC2\x9B"
                       "2J",
          .roff_prose = "\xC2\x85\xC2\x9B"
                        "2J",
          .roff_argument = "\"\xC2\x85\xC2\x9B"
                           "2J\"",
          .sh = "'\xC2\x85\xC2\x9B"
                "2J'",
          .fish = "'\xC2\x85\xC2\x9B"
                  "2J'",
      },
      {
          .name = "line separator",
          .input = "a\xE2\x80\xA8"
                   "b",
          .quoted = R"("a\u{2028}b")",
          .json = "\"a\xE2\x80\xA8"
                  "b\"",
          .xml_text = "a\xE2\x80\xA8"
                      "b",
          .xml_attribute = "\"a\xE2\x80\xA8"
                           "b\"",
          .roff_word = "a\xE2\x80\xA8"
                       "b",
          .roff_prose = "a\xE2\x80\xA8"
                        "b",
          .roff_argument = "\"a\xE2\x80\xA8"
                           "b\"",
          .sh = "'a\xE2\x80\xA8"
                "b'",
          .fish = "'a\xE2\x80\xA8"
                  "b'",
      },
      {
          .name = "right-to-left override",
          .input = "x\xE2\x80\xAEgpj.sh",
          .quoted = R"("x\u{202e}gpj.sh")",
          .json = "\"x\xE2\x80\xAEgpj.sh\"",
          .xml_text = "x\xE2\x80\xAEgpj.sh",
          .xml_attribute = "\"x\xE2\x80\xAEgpj.sh\"",
          .roff_word = "x\xE2\x80\xAEgpj.sh",
          .roff_prose = "x\xE2\x80\xAEgpj.sh",
          .roff_argument = "\"x\xE2\x80\xAEgpj.sh\"",
          .sh = "'x\xE2\x80\xAEgpj.sh'",
          .fish = "'x\xE2\x80\xAEgpj.sh'",
      },
      {
          .name = "invalid bytes",
          .input = "a\xFFz\xC0\xAF",
          .quoted = R"("a\xffz\xc0\xaf")",
          .json = "\"a" + kR + "z" + kR + kR + "\"",
          .xml_text = "a" + kR + "z" + kR + kR,
          .xml_attribute = "\"a" + kR + "z" + kR + kR + "\"",
          .roff_word = "a" + kR + "z" + kR + kR,
          .roff_prose = "a" + kR + "z" + kR + kR,
          .roff_argument = "\"a" + kR + "z" + kR + kR + "\"",
          .sh = "'a\xFFz\xC0\xAF'",
          .fish = "'a\xFFz\xC0\xAF'",
      },
      {
          // Each cut-short sequence is one unit: one U+FFFD, every byte
          // shown in the quoted form.
          .name = "truncated sequences",
          .input = "\xE2\x86z\xF0\x9F\x90",
          .quoted = R"("\xe2\x86z\xf0\x9f\x90")",
          .json = "\"" + kR + "z" + kR + "\"",
          .xml_text = kR + "z" + kR,
          .xml_attribute = "\"" + kR + "z" + kR + "\"",
          .roff_word = kR + "z" + kR,
          .roff_prose = kR + "z" + kR,
          .roff_argument = "\"" + kR + "z" + kR + "\"",
          .sh = "'\xE2\x86z\xF0\x9F\x90'",
          .fish = "'\xE2\x86z\xF0\x9F\x90'",
      },
      {
          .name = "an encoded surrogate",
          .input = "\xED\xA0\x80",
          .quoted = R"("\xed\xa0\x80")",
          .json = "\"" + kR + kR + kR + "\"",
          .xml_text = kR + kR + kR,
          .xml_attribute = "\"" + kR + kR + kR + "\"",
          .roff_word = kR + kR + kR,
          .roff_prose = kR + kR + kR,
          .roff_argument = "\"" + kR + kR + kR + "\"",
          .sh = "'\xED\xA0\x80'",
          .fish = "'\xED\xA0\x80'",
      },
      {
          // At the start of a roff line only: append_roff_line guards it.
          .name = "a leading dot",
          .input = ".TH x",
          .quoted = R"(".TH x")",
          .json = R"(".TH x")",
          .xml_text = ".TH x",
          .xml_attribute = R"(".TH x")",
          .roff_word = ".TH x",
          .roff_prose = ".TH x",
          .roff_argument = R"(".TH x")",
          .sh = "'.TH x'",
          .fish = "'.TH x'",
      },
      {
          .name = "a leading apostrophe",
          .input = "'br",
          .quoted = R"("'br")",
          .json = R"("'br")",
          .xml_text = "'br",
          .xml_attribute = R"("'br")",
          .roff_word = "'br",
          .roff_prose = "'br",
          .roff_argument = R"("'br")",
          .sh = R"(''\''br')",
          .fish = R"('\'br')",
      },
      {
          // Prose marks the hyphens of option words only.
          .name = "leading hyphens",
          .input = "-rf (--all) a-b",
          .quoted = R"("-rf (--all) a-b")",
          .json = R"("-rf (--all) a-b")",
          .xml_text = "-rf (--all) a-b",
          .xml_attribute = R"("-rf (--all) a-b")",
          .roff_word = R"(\-rf (\-\-all) a\-b)",
          .roff_prose = R"(\-rf (\-\-all) a-b)",
          .roff_argument = R"("-rf (--all) a-b")",
          .sh = "'-rf (--all) a-b'",
          .fish = "'-rf (--all) a-b'",
      },
      {
          .name = "markup and a noncharacter",
          .input = "a<b>&c]]>\xEF\xBF\xBE",
          .quoted = R"("a<b>&c]]>\u{fffe}")",
          .json = "\"a<b>&c]]>\xEF\xBF\xBE\"",
          .xml_text = "a&lt;b&gt;&amp;c]]&gt;" + kR,
          .xml_attribute = "\"a&lt;b&gt;&amp;c]]&gt;" + kR + "\"",
          .roff_word = "a<b>&c]]>\xEF\xBF\xBE",
          .roff_prose = "a<b>&c]]>\xEF\xBF\xBE",
          .roff_argument = "\"a<b>&c]]>\xEF\xBF\xBE\"",
          .sh = "'a<b>&c]]>\xEF\xBF\xBE'",
          .fish = "'a<b>&c]]>\xEF\xBF\xBE'",
      },
      {
          .name = "a very long text",
          .input = repeated("-\"'\\\n\xFF ", kTimes),
          .quoted = "\"" + repeated(R"(-\"'\\\n\xff )", kTimes) + "\"",
          .json = "\"" + repeated(R"(-\"'\\\n)" + kR + " ", kTimes) + "\"",
          .xml_text = repeated("-\"'\\\n" + kR + " ", kTimes),
          .xml_attribute = "\"" + repeated("-&quot;'\\&#10;" + kR + " ", kTimes) + "\"",
          .roff_word = repeated("\\-\"'\\e " + kR + " ", kTimes),
          .roff_prose = repeated("\\-\"'\\e " + kR + " ", kTimes),
          .roff_argument = "\"" + repeated("-\\(dq'\\e " + kR + " ", kTimes) + "\"",
          .sh = "'" + repeated("-\"'\\''\\\n\xFF ", kTimes) + "'",
          .fish = "'" + repeated("-\"\\'\\\\\n\xFF ", kTimes) + "'",
      },
  };
}

// A long text is shown from a little before its first difference, not
// whole.
void check_same_text(const std::string& actual, const std::string& expected) {
  constexpr std::size_t kShown = 64;
  // Up to 256 bytes on both sides the strings are compared whole; one longer side is enough to
  // switch to the window.
  if (actual.size() <= 4 * kShown && expected.size() <= 4 * kShown) {
    kiv::harness::check_eq(actual, expected);
    return;
  }
  // The form with both end iterators stops at the shorter string, so it stays in bounds when one
  // text is a prefix of the other.
  const auto difference =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const auto at = static_cast<std::size_t>(difference.first - actual.begin());
  // Starts 16 bytes before the difference, clamped at 0 because the unsigned subtraction would
  // wrap: at 100 gives 84, at 10 gives 0.
  const std::size_t from = at < kShown / 4 ? 0 : at - kShown / 4;
  KIV_CONTEXT(at);
  // from never exceeds at, which is within both strings, so substr cannot throw. The difference
  // lies at most 16 bytes into the 64 shown, so unequal strings always give unequal windows.
  kiv::harness::check_eq(std::string_view(actual).substr(from, kShown),
                         std::string_view(expected).substr(from, kShown));
  // Adds the full lengths to the report, which the windows cannot show.
  kiv::harness::check_eq(actual.size(), expected.size());
}

const kiv::harness::Registered hostile =
    kiv::harness::test("encoders::every_format_holds_against_hostile_text", [] {
      // The range-for keeps the returned vector alive for the whole loop, so the references into
      // it stay valid.
      for (const Row& row : hostile_rows()) {
        // Named objects, so that each context lasts to the end of its loop body; an unnamed
        // temporary would be gone before the check.
        const kiv::harness::Context row_context("row", row.name);
        for (const Format& format : kFormats) {
          const kiv::harness::Context format_context("format", format.name);
          // The member access binds tighter than .*, so this reads row.*(format.expected).
          check_same_text(format.encode(row.input), row.*format.expected);
        }
      }
    });

const kiv::harness::Registered roff_lines =
    kiv::harness::test("encoders::a_roff_line_never_begins_a_request", [] {
      // Only a dot or an apostrophe in first place gets the \& guard; those inside a.b 'c' do not.
      // The line is taken as roff already: the backslash of \&.x is not escaped again. An empty
      // line still yields its line feed.
      const std::vector<std::pair<std::string_view, std::string_view>> cases = {
          {".TH x", "\\&.TH x\n"}, {"'br", "\\&'br\n"}, {"a.b 'c'", "a.b 'c'\n"},
          {"\\&.x", "\\&.x\n"},    {"", "\n"},
      };
      for (const auto& [line, expected] : cases) {
        // Starts with text in place, so the check also proves that the function appends and that
        // the guard depends on the line, not on an empty output.
        std::string out = "before\n";
        kiv::text::append_roff_line(out, line);
        KIV_CONTEXT(line);
        kiv::harness::check_eq(out, "before\n" + std::string(expected));
      }
    });

}  // namespace
