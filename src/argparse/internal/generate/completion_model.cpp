/*
 * Turns the command tree into one vector whose nodes refer to each other by index.
 * completed_commands starts the recursive add at the root; each call appends its own node, fills
 * in its arguments, and then descends into the subcommands that are not hidden. The nodes point
 * into the tree, so it must outlive them.
 */
#include "generate/completion_model.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "concat.h"
#include "help/arg_display.h"
#include "help/builtin_help.h"

namespace kiv::argparse::detail {
namespace {

WordCount word_count(const Arg& arg) {
  if (arg.is_flag()) return WordCount::None;
  // Tested before takes_many, so that a trailing argument which also takes many values is not
  // reported as ending at an option.
  if (arg.is_trailing()) return WordCount::EveryLater;
  return arg.takes_many() ? WordCount::UpToOption : WordCount::One;
}

CompletedArg completed_arg(const Arg& arg) {
  CompletedArg out;
  if (arg.short_name() != '\0') out.short_word = {'-', arg.short_name()};
  out.long_word = long_option_word(arg);
  if (!arg.is_flag()) out.value_name = value_name(arg);
  out.help = arg.help_text();
  out.count = word_count(arg);
  return out;
}

CompletedArg builtin_flag(char letter, std::string_view name, std::string_view help) {
  CompletedArg out;
  out.short_word = {'-', letter};
  out.long_word = std::string("--").append(name);
  out.help = help;
  return out;
}

void add(std::vector<CompletedCommand>& nodes, const Command& command, std::string path,
         std::optional<std::size_t> parent) {
  // An index, because the calls below grow `nodes` and may move its elements; the reference `node`
  // ends with its block for the same reason.
  const std::size_t at = nodes.size();
  nodes.push_back({});
  {
    CompletedCommand& node = nodes[at];
    node.command = &command;
    node.path = std::move(path);
    node.parent = parent;
    node.has_help_command = command.has_subcommands();
    for (const Arg& arg : command.arg_list())
      (arg.is_positional() ? node.positionals : node.options).push_back(completed_arg(arg));
    node.options.push_back(builtin_flag('h', "help", kHelpFlagHelp));
    if (command.has_version())
      node.options.push_back(builtin_flag('V', "version", kVersionFlagHelp));
  }
  for (const Command& sub : command.subcommand_list()) {
    if (sub.is_hidden()) continue;
    // The size now is the index the next call will take: with children a (holding b) and c, the
    // root gets 1 and 3.
    nodes[at].children.push_back(nodes.size());
    add(nodes, sub, concat({nodes[at].path, " ", sub.name()}), at);
  }
}

}  // namespace

std::vector<CompletedCommand> completed_commands(const Command& root) {
  std::vector<CompletedCommand> nodes;
  add(nodes, root, std::string(root.name()), std::nullopt);
  return nodes;
}

std::string_view help_command_about() {
  return kHelpCommand.about_text();
}

std::string identifier(std::string_view name) {
  std::string id(name);
  for (char& c : id) {
    // Works on bytes, so a two-byte UTF-8 character becomes two underscores.
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!keep) c = '_';
  }
  return id;
}

}  // namespace kiv::argparse::detail
