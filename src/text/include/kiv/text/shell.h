// Texts written into generated shell scripts as one word each.
#pragma once

#include <string>
#include <string_view>

namespace kiv::text {

// For both: the word is in single quotes, where nothing is expanded, and
// reads back as exactly the bytes of `text`, invalid UTF-8, line ends and
// controls included; only NUL, which no shell word can hold, is left out.

// For sh, bash and zsh: 'text', each ' written as '\'' (the quotes end, an
// escaped quote, the quotes begin again).
std::string sh_word(std::string_view text);

// For fish, where \ and ' are escaped inside single quotes: 'it\'s'.
std::string fish_word(std::string_view text);

}  // namespace kiv::text
