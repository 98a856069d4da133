/*
 * Turns an argument list into a `Cli` in two stages: the parser checks the words against one
 * constant command tree, then the matches are converted into the chosen command's record. Either
 * stage can fail. Parser errors are returned unchanged, while conversion errors first gain a usage
 * line.
 */
#include "kiv/cli/parse.h"

#include <array>
#include <utility>

#include "kiv/argparse/parser.h"
#include "records/command_set.h"

namespace kiv::cli {
namespace {

// Lists no members; it is a named constant because the constexpr `kRoot` below refers to its
// storage.
constexpr std::array<argparse::Group, 1> kRootGroups = {argparse::Group("Cli")};

constexpr argparse::Command kRoot = argparse::Command(Cli::kName)
                                        .groups(kRootGroups)
                                        .subcommands(detail::CommandSetTable<Commands>::commands)
                                        .about(Cli::kAbout)
                                        .no_long_about()
                                        .version(Cli::kVersion)
                                        .help_on_empty();

}  // namespace

argparse::Command Cli::command_tree() {
  return kRoot;
}

argparse::Result<Cli> Cli::parse_arguments(std::span<const std::string_view> argv) {
  const argparse::Command tree = command_tree();
  argparse::Result<argparse::Matches> matches = argparse::parse(tree, argv);
  if (!matches) return std::move(matches).error();
  argparse::Result<Cli> cli = from_matches(matches.value());
  if (cli) return cli;
  return complete_conversion_error(cli.error(), argv);
}

// Conversion sees only the matches, not the tree or `argv` that the usage line is built from.
argparse::ParseError Cli::complete_conversion_error(const argparse::ParseError& error,
                                                    std::span<const std::string_view> argv) {
  const argparse::Command root = command_tree();
  return error.completed(argparse::usage_line(root, argparse::program_name(root, argv)));
}

argparse::Result<Cli> Cli::parse_arguments(std::initializer_list<std::string_view> argv) {
  return parse_arguments(std::span<const std::string_view>(argv.begin(), argv.size()));
}

argparse::Result<Cli> Cli::from_matches(argparse::Matches& matches) {
  Cli cli;
  const std::optional<std::string_view> name = matches.subcommand_name();
  // Tested before converting, because `convert_set` reports a missing or unknown subcommand as an
  // error; here both leave `command` unset and still succeed.
  if (!name || !Commands::is_top_level_command(*name)) return cli;
  argparse::Result<Commands> command = Commands::from_matches(matches);
  if (!command) return std::move(command).error();
  cli.command = std::move(command).value();
  return cli;
}

}  // namespace kiv::cli
