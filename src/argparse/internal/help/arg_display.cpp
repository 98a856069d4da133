/*
 * Builds the spellings of arguments from two pieces, the long option word and the value name,
 * which the usage and error forms then wrap in brackets and dots.
 */
#include "help/arg_display.h"
#include "concat.h"

#include <string>

namespace kiv::argparse {

// The id dry_run gives "--dry-run", while an explicit long name keeps its underscores. Without a
// long name the result is empty.
std::string long_option_word(const Arg& arg) {
  if (!arg.has_long_name()) return {};
  std::string word = "--";
  if (arg.long_name_from_id()) {
    for (const char c : arg.id()) word += c == '_' ? '-' : c;
  } else {
    word += arg.explicit_long_name();
  }
  return word;
}

namespace detail {

std::string value_name(const Arg& arg) {
  // An explicit name is used as written, not put in upper case.
  if (!arg.explicit_value_name().empty()) return std::string(arg.explicit_value_name());
  std::string name(arg.id());
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

std::string value_placeholder(const Arg& arg) {
  std::string text = concat({"<", value_name(arg), ">"});
  if (arg.takes_many()) text += "...";
  return text;
}

std::string option_usage(const Arg& arg) {
  // Without a long name the short one is taken unchecked, so an option needs at least one of them.
  std::string text =
      arg.has_long_name() ? long_option_word(arg) : std::string{'-', arg.short_name()};
  if (!arg.is_flag()) text += concat({" ", value_placeholder(arg)});
  return text;
}

std::string positional_usage(const Arg& arg) {
  // A default lifts the obligation, so a required argument that has one is shown in square
  // brackets.
  const bool must_give = arg.is_required() && !arg.has_default();
  std::string text = concat({must_give ? "<" : "[", value_name(arg), must_give ? ">" : "]"});
  if (arg.takes_many()) text += "...";
  return text;
}

std::string arg_display(const Arg& arg) {
  return arg.is_positional() ? value_placeholder(arg) : option_usage(arg);
}

}  // namespace detail
}  // namespace kiv::argparse
