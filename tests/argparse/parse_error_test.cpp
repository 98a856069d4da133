/*
 * Checks a parse error on its own, with no grammar or command line involved: how its kind decides
 * the name, the exit status and the output stream, and what its texts say. The factory functions
 * yield a bare message, and a separate step wraps that message with usage and a hint. The tests
 * share no state, so their order doesn't matter. Only the printing test needs a child process.
 */
#include "kiv/argparse/parse_error.h"

#include <string>
#include <vector>

#include "error_kind_diagnostic.h"
#include "kiv/harness.h"
#include "kiv/harness/child_process.h"

namespace {

using kiv::argparse::ParseError;
using Kind = kiv::argparse::ParseErrorKind;

const kiv::harness::Registered kinds_names_and_where_they_belong =
    kiv::harness::test("parse_error::kinds_names_and_where_they_belong", [] {
      // `request` marks the kinds a user asks for outright; the loop derives the expected exit
      // status from it, so a row can't state the two inconsistently.
      struct Case {
        Kind kind;
        std::string_view name;
        bool request;
      };
      // HelpOnEmptyCommandLine is the row to watch: it is no request, so it exits with 2 where
      // HelpRequested exits with 0. The loop sees only the kinds listed here, so a new kind needs
      // its own row.
      const std::vector<Case> cases = {
          {Kind::UnexpectedArgument, "UnexpectedArgument", false},
          {Kind::UnknownSubcommand, "UnknownSubcommand", false},
          {Kind::BadValue, "BadValue", false},
          {Kind::ConflictingArguments, "ConflictingArguments", false},
          {Kind::MissingArgument, "MissingArgument", false},
          {Kind::NoSubcommand, "NoSubcommand", false},
          {Kind::HelpRequested, "HelpRequested", true},
          {Kind::HelpOnEmptyCommandLine, "HelpOnEmptyCommandLine", false},
          {Kind::VersionRequested, "VersionRequested", true},
      };
      for (const Case& c : cases) {
        KIV_CONTEXT(c.name);
        const ParseError error(c.kind, "text");
        kiv::harness::check_eq(kiv::argparse::kind_name(c.kind), c.name);
        kiv::harness::check_eq(error.is_request(), c.request);
        kiv::harness::check_eq(error.exit_status(), c.request ? 0 : 2);
      }
    });

const kiv::harness::Registered conversion_errors_have_their_exact_texts =
    kiv::harness::test("parse_error::conversion_errors_have_their_exact_texts", [] {
      // Factory messages carry no "error: " prefix and no usage. The missing argument's name
      // follows the colon unquoted, while an unknown subcommand stands in single quotes;
      // offending() gives the bare name in both cases.
      const ParseError missing = ParseError::missing_argument("pulse_psyche");
      kiv::harness::check_eq(missing.kind(), Kind::MissingArgument);
      kiv::harness::check_eq(missing.message(),
                             "the following required argument was not provided: pulse_psyche");
      kiv::harness::check_eq(missing.offending(), "pulse_psyche");
      const ParseError none = ParseError::no_subcommand();
      kiv::harness::check_eq(none.kind(), Kind::NoSubcommand);
      kiv::harness::check_eq(none.message(), "a subcommand is required but one was not provided");
      const ParseError unknown = ParseError::unknown_subcommand("foobar");
      kiv::harness::check_eq(unknown.kind(), Kind::UnknownSubcommand);
      kiv::harness::check_eq(unknown.message(), "the subcommand 'foobar' wasn't recognized");
      kiv::harness::check_eq(unknown.offending(), "foobar");
    });

const kiv::harness::Registered completed_keeps_kind_and_adds_usage_and_hint =
    kiv::harness::test("parse_error::completed_keeps_kind_and_adds_usage_and_hint", [] {
      const ParseError done = ParseError::no_subcommand().completed("Usage: kiv [COMMAND]");
      kiv::harness::check_eq(done.kind(), Kind::NoSubcommand);
      // The usage goes in without a line break of its own; the blank lines around it and the final
      // newline come from completed().
      kiv::harness::check_eq(done.message(),
                             "error: a subcommand is required but one was not provided\n"
                             "\n"
                             "Usage: kiv [COMMAND]\n"
                             "\n"
                             "For more information, try '--help'.\n");
    });

// print() writes to the standard streams, so it runs in a child process
// whose output is kept; its exit status is what print() returned.
const kiv::harness::Registered print_writes = kiv::harness::test(
    "parse_error::print_writes_where_the_kind_belongs_and_returns_the_status", [] {
      const ParseError help(Kind::HelpRequested, "help text\n");
      const kiv::harness::ChildResult help_run =
          kiv::harness::run_in_child([&] { return help.print(); });
      kiv::harness::check_eq(help_run.exit_status, 0);
      kiv::harness::check_eq(help_run.err, "");
      kiv::harness::check_eq(help_run.out, "help text\n");

      // The text is the same as above, so only the kind can account for the move from standard
      // output to standard error and for status 2.
      const ParseError empty(Kind::HelpOnEmptyCommandLine, "help text\n");
      const kiv::harness::ChildResult empty_run =
          kiv::harness::run_in_child([&] { return empty.print(); });
      kiv::harness::check_eq(empty_run.exit_status, 2);
      kiv::harness::check_eq(empty_run.out, "");
      kiv::harness::check_eq(empty_run.err, "help text\n");
    });

}  // namespace
