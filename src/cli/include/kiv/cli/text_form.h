// The quoted text form that diagnostic output uses for texts and paths.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Appends `text` in double quotes. A double quote, a backslash, tab, carriage
// return, line feed and NUL become \" \\ \t \r \n \0; any other character that
// does not print becomes \u{hex}; everything else, UTF-8 included, is kept.
// A byte that is not part of valid UTF-8 (possible only in a path) is shown
// as \xNN, so nothing is lost from a failure message.
void append_quoted(std::string& out, std::string_view text);

}  // namespace cli
