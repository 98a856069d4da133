// Usage lines and help texts, rendered from the tree only when asked for.
// Help is two aligned columns per section and never wraps: the output does
// not depend on the terminal.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "concat.h"
#include "help/arg_display.h"
#include "help/builtin_help.h"
#include "kiv/argparse/parser.h"
#include "kiv/text/utf8.h"

namespace kiv::argparse {
namespace {

struct Row {
  std::string left;
  std::string help;
};

// "  LEFT  HELP": help lines after the first start under the first. Columns
// are measured in characters, so non-ASCII names still align.
void append_section(std::string& out, std::string_view heading, const std::vector<Row>& rows) {
  // Without rows the heading is dropped too, so help_text can call this for every section
  // unchecked.
  if (rows.empty()) return;
  std::size_t width = 0;
  for (const Row& row : rows) width = std::max(width, text::count_characters(row.left));
  out += '\n';
  out += heading;
  out += ":\n";
  for (const Row& row : rows) {
    out += "  ";
    out += row.left;
    if (!row.help.empty()) {
      // `width` is the largest left column, so the subtraction cannot go below zero. With a widest
      // left of 10 characters, one of 4 gets 10 - 4 + 2 = 8 spaces.
      out.append(width - text::count_characters(row.left) + 2, ' ');
      for (const char c : row.help) {
        out += c;
        // An indent of 2, `width` and a gap of 2 add up to where the help column begins.
        if (c == '\n') out.append(width + 4, ' ');
      }
    }
    out += '\n';
  }
}

// A flag's default is left out. Help "Output mode" with default "fast" gives "Output mode
// [default: fast]".
std::string help_with_default(const Arg& arg) {
  std::string help(arg.help_text());
  if (arg.has_default() && !arg.is_flag()) {
    if (!help.empty()) help += ' ';
    help += "[default: ";
    help += arg.default_text();
    help += ']';
  }
  return help;
}

// A short and a long name with a value give "-m, --message <MESSAGE>"; a short name alone gives
// "-m <MESSAGE>".
std::string option_column(const Arg& arg) {
  std::string left;
  if (arg.short_name() != '\0') {
    left = {'-', arg.short_name()};
    if (arg.has_long_name()) left += ", ";
  } else {
    left = "    ";  // long names line up under the "-h, " of the help flag
  }
  if (arg.has_long_name()) left += long_option_word(arg);
  if (!arg.is_flag()) left += detail::concat({" ", detail::value_placeholder(arg)});
  return left;
}

// A default satisfies a required option, as in the matcher's check_level, so only options the user
// must type are spelled out; the others fold into [OPTIONS].
bool is_shown_in_usage(const Arg& arg) {
  return !arg.is_positional() && arg.is_required() && !arg.has_default();
}

}  // namespace

// The man page generator cuts "Usage: " and the path off the front by their lengths, so the line
// must start with exactly those two.
std::string usage_line(const Command& command, std::string_view command_path) {
  std::string line = "Usage: ";
  line += command_path;
  // Only declared options count: a command with just the built-in help and version flags shows no
  // [OPTIONS].
  bool has_other_options = false;
  for (const Arg& arg : command.arg_list())
    if (!arg.is_positional() && !is_shown_in_usage(arg)) has_other_options = true;
  if (has_other_options) line += " [OPTIONS]";
  for (const Arg& arg : command.arg_list())
    if (is_shown_in_usage(arg)) line += detail::concat({" ", detail::option_usage(arg)});
  for (const Arg& arg : command.arg_list())
    if (arg.is_positional()) line += detail::concat({" ", detail::positional_usage(arg)});
  if (command.has_subcommands())
    line += command.requires_subcommand() ? " <COMMAND>" : " [COMMAND]";
  return line;
}

std::string help_text(const Command& command, std::string_view command_path) {
  std::string out;
  if (!command.about_text().empty()) {
    out += command.about_text();
    out += "\n\n";
  }
  out += usage_line(command, command_path);
  out += '\n';

  std::vector<Row> rows;
  if (command.has_subcommands()) {
    for (const Command& sub : command.subcommand_list())
      if (!sub.is_hidden())
        rows.push_back({std::string(sub.name()), std::string(sub.about_text())});
    // Added even when every subcommand is hidden, since the matcher accepts `help` wherever there
    // are subcommands.
    rows.push_back(
        {std::string(detail::kHelpCommand.name()), std::string(detail::kHelpCommand.about_text())});
  }
  append_section(out, "Commands", rows);

  rows.clear();
  for (const Arg& arg : command.arg_list())
    if (arg.is_positional())
      rows.push_back({detail::positional_usage(arg), help_with_default(arg)});
  append_section(out, "Arguments", rows);

  rows.clear();
  for (const Arg& arg : command.arg_list())
    if (!arg.is_positional()) rows.push_back({option_column(arg), help_with_default(arg)});
  if (&command != &detail::kHelpCommand)
    rows.push_back({"-h, --help", std::string(detail::kHelpFlagHelp)});
  // The matcher answers -V and --version only for a command that has a version, so the row depends
  // on the same test.
  if (command.has_version())
    rows.push_back({"-V, --version", std::string(detail::kVersionFlagHelp)});
  append_section(out, "Options", rows);
  return out;
}

}  // namespace kiv::argparse
