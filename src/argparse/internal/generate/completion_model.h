// The visible part of a command tree, flattened: the visible commands,
// numbered depth first, with what each of their words takes, as the manual
// pages show them. Internal to the generators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/argparse/command.h"

namespace kiv::argparse::detail {

// How many command-line words an argument takes.
enum class WordCount : std::uint8_t {
  None,        // a flag
  One,         // one value
  UpToOption,  // values up to the next option
  EveryLater,  // every later word, even one that begins with '-'
};

struct CompletedArg {
  std::string short_word;  // "-m"; empty when there is none
  std::string long_word;   // "--message"; empty when there is none
  std::string value_name;  // "MESSAGE"; empty for a flag
  std::string_view help;
  WordCount count = WordCount::None;
};

struct CompletedCommand {
  const Command* command = nullptr;
  std::string path;                   // "kiv live start"
  std::optional<std::size_t> parent;  // the node above; none for the root
  std::vector<std::size_t> children;  // the visible subcommands' nodes
  bool has_help_command = false;      // the built-in `help` subcommand
  std::vector<CompletedArg> options;  // declared order, then -h/--help and -V/--version
  std::vector<CompletedArg> positionals;
};

// The root is node 0; every visible command follows its parent, in
// declaration order, depth first. Hidden commands and everything below them
// are left out, and so are aliases, which this parser only has hidden.
std::vector<CompletedCommand> completed_commands(const Command& root);

// The about text of the built-in help subcommand.
std::string_view help_command_about();

// "kiv" -> "kiv"; every character that cannot be part of a shell function
// or variable name becomes '_'.
std::string identifier(std::string_view name);

}  // namespace kiv::argparse::detail
