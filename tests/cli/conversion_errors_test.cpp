// The conversion's own errors. The parse entry never meets them, since its
// parser has already checked the line against the same tree, so these tests
// feed the conversion matches made from a looser tree of their own.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/argparse/command.h"
#include "kiv/argparse/parser.h"
#include "kiv/cli/diagnostic.h"
#include "kiv/cli/parse.h"
#include "kiv/harness.h"
#include "records/record_folds.h"

namespace {

using kiv::argparse::Arg;
using kiv::argparse::Command;
using Kind = kiv::argparse::ParseErrorKind;

// Names kiv does not know, no required subcommands, and a `setup` and a
// `live pulse-wait` whose first positional may be left out.
constexpr Command kFoobar = Command("foobar");
constexpr std::array kOptionalIdSetupArgs{Arg("id"), Arg("mode").default_value("listen")};
constexpr std::array kOptionalSecondsArgs{Arg("seconds").value_kind(kiv::argparse::kinds::U64)};
constexpr std::array kLooseLiveCommands{Command("pulse-wait").args(kOptionalSecondsArgs), kFoobar};
constexpr std::array kLooseCommands{kFoobar, Command("setup").args(kOptionalIdSetupArgs),
                                    Command("live").subcommands(kLooseLiveCommands)};
constexpr Command kLooseRoot = Command("kiv").subcommands(kLooseCommands);

// One line that the loose tree accepts and the conversion must refuse, with the bare error
// expected before the parse entry adds its layout.
struct ConversionCase {
  std::vector<std::string_view> argv;
  Kind kind;
  std::string_view message;
  // Cli::from_matches leaves `command` absent unless a kiv command is chosen.
  bool chooses_kiv_command;
};

// The flag follows the top-level choice alone. `kiv live` has it set although its own subcommand
// is missing, because `live` itself is a command kiv knows; plain `kiv` and `kiv foobar` choose
// none.
const std::vector<ConversionCase> kConversionCases = {
    {{"kiv"}, Kind::NoSubcommand, "a subcommand is required but one was not provided", false},
    {{"kiv", "foobar"},
     Kind::UnknownSubcommand,
     "the subcommand 'foobar' wasn't recognized",
     false},
    {{"kiv", "setup"},
     Kind::MissingArgument,
     "the following required argument was not provided: id",
     true},
    {{"kiv", "live"},
     Kind::NoSubcommand,
     "a subcommand is required but one was not provided",
     true},
    {{"/usr/local/bin/kiv-dev", "live", "foobar"},
     Kind::UnknownSubcommand,
     "the subcommand 'foobar' wasn't recognized",
     true},
    {{"kiv", "live", "pulse-wait"},
     Kind::MissingArgument,
     "the following required argument was not provided: seconds",
     true},
};

std::optional<kiv::argparse::Matches> loose_matches(const std::vector<std::string_view>& argv) {
  kiv::argparse::Result<kiv::argparse::Matches> matches = kiv::argparse::parse(kLooseRoot, argv);
  if (!matches) {
    kiv::harness::add_failure("the loose tree rejects the line: " +
                              kiv::cli::diagnostic(matches.error()));
    return std::nullopt;
  }
  return std::move(matches).value();
}

void check_error(const kiv::argparse::ParseError& error, const ConversionCase& expected) {
  kiv::harness::check_eq(kiv::argparse::kind_name(error.kind()),
                         kiv::argparse::kind_name(expected.kind));
  kiv::harness::check_eq(error.message(), expected.message);
}

const kiv::harness::Registered each_level = kiv::harness::test(
    "conversion_errors::each_level_fails_with_its_message_and_the_parse_entry_completes_it", [] {
      for (const ConversionCase& c : kConversionCases) {
        KIV_CONTEXT(c.argv);

        std::optional<kiv::argparse::Matches> for_commands = loose_matches(c.argv);
        KIV_REQUIRE(for_commands.has_value());
        const kiv::argparse::Result<kiv::cli::Commands> commands =
            kiv::cli::Commands::from_matches(*for_commands);
        if (commands) kiv::harness::fail("converted to " + kiv::cli::diagnostic(*commands));
        check_error(commands.error(), c);

        // The parse entry lays the error out like the parser's own failures,
        // under the last path component of the program name.
        const std::string_view shown = c.argv[0] == "kiv" ? "kiv" : "kiv-dev";
        const kiv::argparse::ParseError completed =
            kiv::cli::Cli::complete_conversion_error(commands.error(), c.argv);
        kiv::harness::check_eq(kiv::argparse::kind_name(completed.kind()),
                               kiv::argparse::kind_name(c.kind));
        kiv::harness::check_eq(completed.message(),
                               "error: " + std::string(c.message) +
                                   "\n\nUsage: " + std::string(shown) +
                                   " [COMMAND]\n\nFor more information, try '--help'.\n");

        std::optional<kiv::argparse::Matches> for_cli = loose_matches(c.argv);
        KIV_REQUIRE(for_cli.has_value());
        const kiv::argparse::Result<kiv::cli::Cli> cli = kiv::cli::Cli::from_matches(*for_cli);
        if (c.chooses_kiv_command) {
          KIV_REQUIRE(!cli.has_value());
          check_error(cli.error(), c);
        } else {
          if (!cli) kiv::harness::unexpected_error(kiv::cli::diagnostic(cli.error()));
          KIV_CHECK(!cli->command.has_value());
        }

        if (c.argv.size() > 1 && c.argv[1] == "live") {
          std::optional<kiv::argparse::Matches> root = loose_matches(c.argv);
          KIV_REQUIRE(root.has_value());
          std::optional<kiv::argparse::Subcommand> live = root->take_subcommand();
          KIV_REQUIRE(live.has_value());
          const kiv::argparse::Result<kiv::cli::LiveCommands> live_commands =
              kiv::cli::LiveCommands::from_matches(live->matches);
          if (live_commands)
            kiv::harness::fail("converted to " + kiv::cli::diagnostic(*live_commands));
          check_error(live_commands.error(), c);
        }
      }
    });

// The first field that fails ends the conversion; later fields stay unread.
const kiv::harness::Registered later_fields =
    kiv::harness::test("conversion_errors::fields_after_the_failing_one_are_not_read", [] {
      const std::vector<std::string_view> argv = {"kiv", "setup"};
      std::optional<kiv::argparse::Matches> root = loose_matches(argv);
      KIV_REQUIRE(root.has_value());
      std::optional<kiv::argparse::Subcommand> setup = root->take_subcommand();
      KIV_REQUIRE(setup.has_value());
      const kiv::argparse::Result<kiv::cli::Setup> record =
          kiv::cli::detail::convert_record<kiv::cli::Setup>(setup->matches);
      KIV_REQUIRE(!record.has_value());
      kiv::harness::check_eq(record.error().message(),
                             "the following required argument was not provided: id");
      kiv::harness::check_eq(setup->matches.take_one<std::string>("mode"), "listen");
    });

}  // namespace
