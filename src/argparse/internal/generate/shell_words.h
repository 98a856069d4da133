// Texts written into generated shell scripts as single words. Internal.
#pragma once

#include <string>
#include <string_view>

namespace kiv::argparse::detail {

// For bash and zsh: 'text', with each ' written as '\''.
std::string sh_quoted(std::string_view text);

// For fish, where \ and ' are escaped inside single quotes: 'it\'s'.
std::string fish_quoted(std::string_view text);

}  // namespace kiv::argparse::detail
