// The parse entry, and the conversion of its matches into the two command
// sets. The tree comes from the grammar (tables/grammar.cpp); the sets'
// records are filled by the walks over their rows (records/rows.h).
#include "kiv/cli/parse.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "kiv/argparse/parser.h"
#include "kiv/cli/commands.h"
#include "kiv/cli/live_commands.h"
#include "records/record_folds.h"
#include "records/rows.h"

namespace kiv::cli {

// The sets' operations that their rows point at.
template std::size_t detail::set_index<Commands>(const void* set);
// The grammar takes the addresses of these functions but sees only their declarations in rows.h,
// so without the instantiations here the link would fail. Another command set would need the same
// three.
template const void* detail::set_held<Commands>(const void* set);
template void* detail::set_emplace<Commands>(void* set, std::size_t index);
template std::size_t detail::set_index<LiveCommands>(const void* set);
template const void* detail::set_held<LiveCommands>(const void* set);
template void* detail::set_emplace<LiveCommands>(void* set, std::size_t index);

// An error from argparse::parse is returned as it stands. Only a conversion error goes through
// complete_conversion_error, because the conversion sees the matches and not argv, and so cannot
// build the usage line itself.
argparse::Result<Cli> Cli::parse_arguments(std::span<const std::string_view> argv) {
  const argparse::Command tree = command_tree();
  argparse::Result<argparse::Matches> matches = argparse::parse(tree, argv);
  if (!matches) return std::move(matches).error();
  argparse::Result<Cli> cli = from_matches(matches.value());
  if (cli) return cli;
  return complete_conversion_error(cli.error(), argv);
}

argparse::ParseError Cli::complete_conversion_error(const argparse::ParseError& error,
                                                    std::span<const std::string_view> argv) {
  const argparse::Command root = command_tree();
  return error.completed(argparse::usage_line(root, argparse::program_name(root, argv)));
}

// The span borrows the list's array, which outlives this call.
argparse::Result<Cli> Cli::parse_arguments(std::initializer_list<std::string_view> argv) {
  return parse_arguments(std::span<const std::string_view>(argv.begin(), argv.size()));
}

// A missing or unknown subcommand is no error here: the result is a Cli whose command is empty.
argparse::Result<Cli> Cli::from_matches(argparse::Matches& matches) {
  Cli cli;
  const std::optional<std::string_view> name = matches.subcommand_name();
  if (!name) return cli;
  // The lookup comes before convert_set, which would turn an unknown name into an error. The place
  // found is passed on, so fill_set does not search again.
  const std::optional<std::size_t> index = detail::find_command(detail::kCommandsRows, *name);
  if (!index) return cli;  // not a top-level command
  argparse::Result<Commands> command =
      detail::convert_set<Commands>(detail::kCommandsRows, matches, index);
  if (!command) return std::move(command).error();
  cli.command.emplace(std::move(command).value());
  return cli;
}

bool Commands::is_top_level_command(std::string_view name) {
  return detail::find_command(detail::kCommandsRows, name).has_value();
}

// Unlike Cli::from_matches, this passes no index, so a missing subcommand gives no_subcommand and
// an unmatched name gives unknown_subcommand.
argparse::Result<Commands> Commands::from_matches(argparse::Matches& matches) {
  return detail::convert_set<Commands>(detail::kCommandsRows, matches);
}

argparse::Result<LiveCommands> LiveCommands::from_matches(argparse::Matches& matches) {
  return detail::convert_set<LiveCommands>(detail::kLiveCommandsRows, matches);
}

}  // namespace kiv::cli
