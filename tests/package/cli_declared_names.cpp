// A consumer of kiv_cli that sees its public headers alone: it names every
// record and every function and constant those headers declare, so that a
// declaration whose definition only the library's own sources can see fails
// this program's link. Building it is the test; running it checks that each
// name does what its header says, on one command line.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "kiv/argparse/matches.h"
#include "kiv/argparse/parse_error.h"
#include "kiv/argparse/parser.h"
#include "kiv/argparse/result.h"
#include "kiv/cli.h"
#include "kiv/cli/command_line.h"
#include "kiv/cli/commands.h"
#include "kiv/cli/diagnostic.h"
#include "kiv/cli/live_commands.h"
#include "kiv/cli/maintenance_commands.h"
#include "kiv/cli/messaging_commands.h"
#include "kiv/cli/parse.h"
#include "kiv/cli/version.h"

namespace {

int failures = 0;

void expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "cli_declared_names: %s\n", what);
  ++failures;
}

// A record is its members and its equality: a default record equals
// another, and the record's table stays with the grammar.
template <class Record>
bool plain_record() {
  static_assert(std::is_aggregate_v<Record>, "a record is a plain aggregate");
  static_assert(
      !requires { Record::info; }, "a record's table is not in its header");
  static_assert(
      !requires { Record::fields(); }, "a record's table is not in its header");
  const Record record{};
  return record == Record{} && !(record != Record{});
}

template <class... Records>
bool plain_records(std::variant<Records...>* /*set*/) {
  return (plain_record<Records>() && ...);
}

}  // namespace

int main() {
  expect(plain_records(static_cast<kiv::cli::Commands::Alternatives*>(nullptr)),
         "a top-level record differs from its copy");
  expect(plain_records(static_cast<kiv::cli::LiveCommands::Alternatives*>(nullptr)),
         "a live record differs from its copy");
  expect(plain_record<kiv::cli::Cli>(), "two empty Cli differ");

  const kiv::argparse::Command tree = kiv::cli::Cli::command_tree();
  expect(tree.name() == kiv::cli::Cli::kName, "the tree is not named kiv");
  expect(!kiv::cli::Cli::kAbout.empty(), "the root has no about text");
  expect(kiv::cli::Cli::kVersion == kiv::cli::version, "two versions");
  expect(kiv::cli::Commands::declare_subcommands().size() ==
             std::variant_size_v<kiv::cli::Commands::Alternatives>,
         "a top-level command without its declaration");
  expect(kiv::cli::LiveCommands::declare_subcommands().size() ==
             std::variant_size_v<kiv::cli::LiveCommands::Alternatives>,
         "a live command without its declaration");
  expect(kiv::cli::Commands::is_top_level_command("live"), "live is not a top-level command");
  expect(!kiv::cli::Commands::is_top_level_command("start"), "start is a top-level command");
  expect(kiv::cli::effective_period(std::nullopt) == kiv::cli::live::kDefaultPeriod,
         "an absent period is not the default one");

  // The parse entry, both overloads, and its record's text and command line.
  const std::vector<std::string_view> argv = {"kiv", "live", "start", "doyle", "--period", "60"};
  const kiv::argparse::Result<kiv::cli::Cli> parsed = kiv::cli::Cli::parse_arguments(argv);
  expect(parsed.has_value() && parsed->command.has_value(), "the line does not parse");
  if (!parsed || !parsed->command) return EXIT_FAILURE;
  expect(kiv::cli::diagnostic(*parsed->command) ==
             R"(Live { command: Start { id: "doyle", period: Some(60), pulse_psyche: false } })",
         "the record's text");
  const std::vector<std::string> words = kiv::cli::command_line(*parsed->command);
  const std::vector<std::string_view> rendered(words.begin(), words.end());
  const kiv::argparse::Result<kiv::cli::Cli> reparsed = kiv::cli::Cli::parse_arguments(rendered);
  expect(reparsed.has_value() && *reparsed == *parsed, "the record's command line");
  const kiv::argparse::Result<kiv::cli::Cli> again =
      kiv::cli::Cli::parse_arguments({"kiv", "live", "start", "doyle", "--period", "60"});
  expect(again.has_value() && *again == *parsed, "the two parse entries differ");

  // The conversions of the matches, each level on its own.
  kiv::argparse::Result<kiv::argparse::Matches> matches = kiv::argparse::parse(tree, argv);
  expect(matches.has_value(), "the parser rejects the line");
  if (!matches) return EXIT_FAILURE;
  kiv::argparse::Result<kiv::cli::Cli> converted = kiv::cli::Cli::from_matches(matches.value());
  expect(converted.has_value() && *converted == *parsed, "the root's conversion");
  matches = kiv::argparse::parse(tree, argv);
  kiv::argparse::Result<kiv::cli::Commands> command =
      kiv::cli::Commands::from_matches(matches.value());
  expect(command.has_value() && *command == *parsed->command, "the top-level conversion");
  matches = kiv::argparse::parse(tree, argv);
  std::optional<kiv::argparse::Subcommand> live = matches.value().take_subcommand();
  expect(live.has_value(), "no live subcommand in the matches");
  if (!live) return EXIT_FAILURE;
  kiv::argparse::Result<kiv::cli::LiveCommands> live_command =
      kiv::cli::LiveCommands::from_matches(live->matches);
  expect(live_command.has_value() &&
             kiv::cli::diagnostic(*live_command) ==
                 R"(Start { id: "doyle", period: Some(60), pulse_psyche: false })",
         "the live conversion");

  // The errors' text and their completion with the usage line.
  const kiv::argparse::ParseError error = kiv::argparse::ParseError::missing_argument("id");
  expect(kiv::cli::diagnostic(error).starts_with("ParseError { kind: MissingArgument, "),
         "the error's text");
  const kiv::argparse::ParseError completed =
      kiv::cli::Cli::complete_conversion_error(error, std::span<const std::string_view>(argv));
  expect(completed.message().find("Usage: kiv") != std::string::npos,
         "the completed error has no usage line");
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
