// The quoted form of a text in diagnostics and failure messages; one rule
// for every library, so that the same value reads the same everywhere and
// no text from outside can reach a terminal raw.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kiv::text {

// Appends `text` in double quotes. A double quote, a backslash, tab,
// carriage return, line feed and NUL become \" \\ \t \r \n \0; any other
// character that does not print becomes \u{hex}: the C0 and C1 controls,
// DEL, the line and paragraph separators, every direction control and
// invisible format character (general category Cf: zero-width spaces and
// joiners, direction marks, embeddings, overrides and isolates, the tag
// characters, the byte-order mark), every default-ignorable code point
// (the variation selectors, the Hangul fillers, the combining grapheme
// joiner, ...), the braille blank U+2800, the noncharacters (U+FDD0 to
// U+FDEF and the last two code points of every plane) and private use.
// Everything else, UTF-8 included, is kept. A byte that is not part of
// valid UTF-8 is shown as \xNN, so nothing is lost from a message.
void append_quoted(std::string& out, std::string_view text);

// Appends `character` in single quotes by the same rule, with \' for a
// single quote; a byte above 0x7F is not a character alone and shows as \xNN.
void append_quoted_char(std::string& out, char character);

// Appends `text` escaped by the same rule but without quotes around it, for
// a message that sets it off its own way ('name', `value`): `delimiter` is
// the character that gets a backslash, as the double quote does above;
// '\0' (NUL is escaped anyway) for none.
void append_escaped(std::string& out, std::string_view text, char delimiter = '\0');

// The same, as a new string.
std::string escaped(std::string_view text, char delimiter = '\0');

// What escape_into did: the chars it wrote and the bytes of `text` it took.
struct EscapedPart {
  std::size_t written = 0;
  std::size_t consumed = 0;
};

// Writes `text` escaped as append_escaped does into `out`, as far as whole
// characters and escapes fit, and allocates nothing: safe in a signal
// handler.
EscapedPart escape_into(std::span<char> out, std::string_view text, char delimiter = '\0');

// Whether append_escaped shows `code_point` as \u{hex}: the characters that
// do not print, listed above.
bool is_non_printing(char32_t code_point);

}  // namespace kiv::text
