// Filling the generators' text templates. Internal.
#pragma once

#include <string>
#include <string_view>

namespace kiv::argparse::detail {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// `text` fit for one line of a script or page: every control character,
// line breaks included, becomes a space.
std::string one_line(std::string_view text);

// The names a completion script is written with. In a template, @F@ stands
// for `function`, @P@ for `program`, @N@ for `name` and @V@ for `variable`.
struct ScriptNames {
  std::string function;  // the prefix of the script's functions: "_kiv"
  std::string program;   // the program's name as one shell word: 'kiv'
  std::string name;      // the program's name for comments: kiv
  std::string variable;  // the variable of completion requests: KIV_COMPLETE

  std::string fill(std::string_view text) const;
};

}  // namespace kiv::argparse::detail
