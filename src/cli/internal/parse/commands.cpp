/*
 * Gives `Commands` its declaration, name lookup and conversion by handing each to the templates in
 * command_set.h, so all three follow the variant's one list of records.
 */
#include "kiv/cli/commands.h"

#include "records/command_set.h"

namespace kiv::cli {

std::span<const argparse::Command> Commands::declare_subcommands() {
  return detail::CommandSetTable<Commands>::commands;
}

bool Commands::is_top_level_command(std::string_view name) {
  return detail::CommandSetTable<Commands>::has_command(name);
}

argparse::Result<Commands> Commands::from_matches(argparse::Matches& matches) {
  return detail::convert_set<Commands>(matches);
}

}  // namespace kiv::cli
