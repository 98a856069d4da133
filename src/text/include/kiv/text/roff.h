// Text in manual pages of man(7) roff. Each function escapes what roff would
// read as its own syntax within a line; where the lines break is the
// writer's: append_roff_line writes one.
#pragma once

#include <string>
#include <string_view>

namespace kiv::text {

// For all three: a backslash prints as itself (\e); a C0 control or DEL,
// line ends included, is written as a space, so that the text stays on its
// line; each invalid sequence becomes U+FFFD, so that the page is all UTF-8.
// Everything else is kept.

// Text the reader types, such as a name or a usage line: every '-' is the
// ASCII hyphen-minus, \-, so that it can be copied.
std::string roff_word(std::string_view text);

// Prose: the '-' of a word that begins with one (--all, or -x after an
// opening bracket or quote) is \-, as in roff_word; other hyphens stay as
// written, as the typesetter's hyphen.
std::string roff_prose(std::string_view text);

// An argument of a request such as .TH, in double quotes: a double quote
// inside is \(dq. Hyphens stay as they are: a date must read as a date.
std::string roff_argument(std::string_view text);

// Appends `line`, escaped as above, and a line end. A line that begins
// with '.' or '\'' would be a request: \& (which prints nothing) goes
// before it.
void append_roff_line(std::string& out, std::string_view line);

}  // namespace kiv::text
