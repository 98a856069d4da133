// The quoted form of a text in diagnostics and failure messages; one rule
// for every library, so that the same value reads the same everywhere.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Appends `text` in double quotes. A double quote, a backslash, tab,
// carriage return, line feed and NUL become \" \\ \t \r \n \0; any other
// character that does not print (controls, DEL, the C1 controls, the line
// and paragraph separators, invisible format characters) becomes \u{hex};
// everything else, UTF-8 included, is kept. A byte that is not part of
// valid UTF-8 is shown as \xNN, so nothing is lost from a message.
void append_quoted(std::string& out, std::string_view text);

// Appends `character` in single quotes by the same rule, with \' for a
// single quote; a byte above 0x7F is not a character alone and shows as \xNN.
void append_quoted_char(std::string& out, char character);

}  // namespace text
