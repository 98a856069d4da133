/*
 * Instantiates the command-set templates for `LiveCommands`; converting the `live` record reaches
 * `from_matches` here through its nested field.
 */
#include "kiv/cli/live_commands.h"

#include "records/command_set.h"

namespace kiv::cli {

std::span<const argparse::Command> LiveCommands::declare_subcommands() {
  return detail::CommandSetTable<LiveCommands>::commands;
}

argparse::Result<LiveCommands> LiveCommands::from_matches(argparse::Matches& matches) {
  return detail::convert_set<LiveCommands>(matches);
}

}  // namespace kiv::cli
