// Command lines the test grammar rejects: the kind, the offending text, and
// the whole report for a few.
#include <string>
#include <string_view>
#include <vector>

#include "error_kind_diagnostic.h"
#include "kiv/argparse/parser.h"
#include "kiv/harness.h"
#include "test_grammar.h"

namespace {

using argparse::ParseError;
using argparse::ParseErrorKind;
using Kind = argparse::ParseErrorKind;

ParseError parse_error(std::vector<std::string_view> argv) {
  argparse::Result<argparse::Matches> result = argparse::parse(test_grammar::kTool, argv);
  if (result) return ParseError(Kind::HelpRequested, "unexpectedly parsed");
  return std::move(result).error();
}

struct Rejected {
  std::string_view name;
  std::vector<std::string_view> argv;
  Kind kind;
  std::string_view offending;
};

const std::vector<Rejected> rejected = {
    // words that name nothing
    {"unknown_subcommand", {"tool", "nope"}, Kind::UnknownSubcommand, "nope"},
    {"unknown_nested_subcommand", {"tool", "job", "nope"}, Kind::UnknownSubcommand, "nope"},
    {"no_subcommand_after_double_dash",
     {"tool", "--", "put"},
     Kind::UnexpectedArgument,
     "put"},  // no subcommand after "--"
    {"extra_positional", {"tool", "put", "k", "slow", "extra"}, Kind::UnexpectedArgument, "extra"},
    {"unknown_long_option", {"tool", "put", "k", "--bogus"}, Kind::UnexpectedArgument, "--bogus"},
    {"unknown_short_option", {"tool", "put", "k", "-x"}, Kind::UnexpectedArgument, "-x"},
    {"unknown_short_in_cluster", {"tool", "put", "k", "-vx"}, Kind::UnexpectedArgument, "-x"},
    {"version_below_the_root",
     {"tool", "put", "k", "-V"},
     Kind::UnexpectedArgument,
     "-V"},  // version only at the root
    {"long_version_below_the_root",
     {"tool", "put", "k", "--version"},
     Kind::UnexpectedArgument,
     "--version"},
    {"hyphen_first_word_of_a_list",
     {"tool", "say", "-x"},
     Kind::UnexpectedArgument,
     "-x"},  // a list's first word
    {"value_for_a_flag",
     {"tool", "put", "k", "--verbose=yes"},
     Kind::UnexpectedArgument,
     "--verbose=yes"},
    {"value_for_help", {"tool", "--help=all"}, Kind::UnexpectedArgument, "--help=all"},
    {"option_after_help", {"tool", "help", "-x"}, Kind::UnexpectedArgument, "-x"},
    {"unknown_subcommand_for_help", {"tool", "help", "nope"}, Kind::UnknownSubcommand, "nope"},
    {"help_for_two_names", {"tool", "help", "put", "more"}, Kind::UnknownSubcommand, "more"},
    // given twice, conflicts both ways
    {"flag_given_twice",
     {"tool", "put", "k", "--verbose", "-v"},
     Kind::ConflictingArguments,
     "--verbose"},
    {"option_given_twice",
     {"tool", "put", "k", "--count", "1", "--count=2"},
     Kind::ConflictingArguments,
     "--count <COUNT>"},
    {"conflict",
     {"tool", "put", "k", "--verbose", "--quiet"},
     Kind::ConflictingArguments,
     "--verbose, --quiet"},
    {"conflict_other_order",
     {"tool", "put", "-q", "k", "-v"},
     Kind::ConflictingArguments,
     "--quiet, --verbose"},
    // an option without its value
    {"missing_value_at_end", {"tool", "put", "k", "--count"}, Kind::BadValue, "--count"},
    {"missing_value_before_option",
     {"tool", "put", "k", "--count", "--verbose"},
     Kind::BadValue,
     "--count"},
    {"missing_short_value", {"tool", "put", "k", "-m"}, Kind::BadValue, "-m"},
    {"missing_required_option_value", {"tool", "need", "--name"}, Kind::BadValue, "--name"},
    // values their type rejects
    {"count_not_a_number", {"tool", "put", "k", "--count", "abc"}, Kind::BadValue, "abc"},
    {"count_empty", {"tool", "put", "k", "--count", ""}, Kind::BadValue, ""},
    {"count_negative", {"tool", "put", "k", "--count=-1"}, Kind::BadValue, "-1"},
    {"count_plus_sign", {"tool", "put", "k", "--count", "+1"}, Kind::BadValue, "+1"},
    {"count_leading_space", {"tool", "put", "k", "--count", " 1"}, Kind::BadValue, " 1"},
    {"count_hexadecimal", {"tool", "put", "k", "--count", "0x10"}, Kind::BadValue, "0x10"},
    {"count_past_u64",
     {"tool", "put", "k", "--count", "18446744073709551616"},
     Kind::BadValue,
     "18446744073709551616"},
    {"limit_past_u32", {"tool", "put", "k", "--limit", "4294967296"}, Kind::BadValue, "4294967296"},
    {"path_empty_after_equals", {"tool", "put", "k", "--from-file="}, Kind::BadValue, ""},
    {"path_positional_empty", {"tool", "cat", ""}, Kind::BadValue, ""},
    {"text_invalid_utf8", {"tool", "put", "\xff"}, Kind::BadValue, "\xff"},
    {"text_overlong_encoding",
     {"tool", "put", "\xc0\xaf"},
     Kind::BadValue,
     "\xc0\xaf"},  // overlong '/'
    {"text_surrogate",
     {"tool", "say", "bob", "hi", "\xed\xa0\x80"},
     Kind::BadValue,
     "\xed\xa0\x80"},  // surrogate
    // what the end of the line finds missing
    {"missing_key", {"tool", "put"}, Kind::MissingArgument, "<KEY>"},
    {"missing_key_after_option", {"tool", "put", "--count", "1"}, Kind::MissingArgument, "<KEY>"},
    {"missing_many_valued_positional", {"tool", "cat", "-n"}, Kind::MissingArgument, "<FILES>..."},
    {"missing_required_option", {"tool", "need"}, Kind::MissingArgument, "--name <NAME>"},
    {"missing_positional_of_nested", {"tool", "job", "start"}, Kind::MissingArgument, "<ID>"},
    {"missing_subcommand", {"tool", "job", "--dry-run"}, Kind::NoSubcommand, ""},
};

const harness::Registered rejected_command_lines =
    harness::table("match_errors::rejected", rejected, [](const Rejected& c) {
      HARNESS_CONTEXT(c.argv);
      const ParseError error = parse_error(c.argv);
      const harness::Context message("message", error.message());
      harness::soft_expect_eq(error.kind(), c.kind);
      harness::soft_expect_eq(error.offending(), c.offending);
      HARNESS_SOFT_CHECK(!error.is_request());
    });

// Every failure ends with the usage of the command concerned and the hint.
const harness::Registered report_layout = harness::test("match_errors::report_layout", [] {
  harness::soft_expect_eq(
      parse_error({"tool", "put", "k", "--count", "abc"}).message(),
      "error: invalid value 'abc' for '--count <COUNT>': expected a whole number from 0 "
      "to 18446744073709551615\n"
      "\n"
      "Usage: tool put [OPTIONS] <KEY> [MODE]\n"
      "\n"
      "For more information, try '--help'.\n");
  harness::soft_expect_eq(
      parse_error({"tool", "job", "start", "--period"}).message(),
      "error: a value is required for '--period <PERIOD>' but none was supplied\n"
      "\n"
      "Usage: tool job start [OPTIONS] <ID>\n"
      "\n"
      "For more information, try '--help'.\n");
  harness::soft_expect_eq(parse_error({"tool", "job", "--dry-run"}).message(),
                          "error: a subcommand is required but one was not provided\n"
                          "\n"
                          "Usage: tool job [OPTIONS] <COMMAND>\n"
                          "\n"
                          "For more information, try '--help'.\n");
});

const harness::Registered messages_name_the_offending_text =
    harness::test("match_errors::messages_name_the_offending_text", [] {
      const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> cases = {
          {{"tool", "put", "k", "slow", "extra"}, "error: unexpected argument 'extra' found\n"},
          {{"tool", "put", "k", "--verbose=yes"},
           "error: unexpected value 'yes' for '--verbose' found; no more were expected\n"},
          {{"tool", "put", "k", "-v", "--verbose"},
           "error: the argument '--verbose' cannot be used multiple times\n"},
          {{"tool", "put", "-q", "k", "-v"},
           "error: the argument '--quiet' cannot be used with '--verbose'\n"},
          {{"tool", "need"},
           "error: the following required argument was not provided: --name <NAME>\n"},
          {{"tool", "cat", ""},
           "error: invalid value '' for '<FILES>...': a path must not be empty\n"},
          // invalid UTF-8 is shown as U+FFFD, so the message itself stays valid text
          {{"tool", "put", "a\xff"},
           "error: invalid value 'a\xef\xbf\xbd' for '<KEY>': not valid UTF-8\n"},
          {{"tool", "nope"}, "error: the subcommand 'nope' wasn't recognized\n"},
      };
      for (const auto& [argv, first_line] : cases) {
        HARNESS_CONTEXT(argv);
        const std::string message = parse_error(argv).message();
        harness::soft_expect_eq(message.substr(0, message.find('\n') + 1), first_line);
      }
    });

const harness::Registered unknown_subcommand_suggests_similar_names =
    harness::test("match_errors::unknown_subcommand_suggests_similar_names", [] {
      harness::soft_expect_eq(parse_error({"tool", "sya"}).message(),
                              "error: the subcommand 'sya' wasn't recognized\n"
                              "\n"
                              "  tip: a similar subcommand exists: 'say'\n"
                              "\n"
                              "Usage: tool [COMMAND]\n"
                              "\n"
                              "For more information, try '--help'.\n");
      // several, closest first; hidden commands are never suggested
      const std::string several = parse_error({"tool", "pat"}).message();
      harness::soft_expect_contains(several,
                                    "\n\n  tip: some similar subcommands exist: 'put', 'cat'\n\n");
      harness::soft_expect_eq(parse_error({"tool", "secre"}).message().find("tip"),
                              std::string::npos);
      harness::soft_expect_eq(parse_error({"tool", "foobar"}).message().find("tip"),
                              std::string::npos);
      // under a subcommand, its own names; hidden aliases are not suggested
      const std::string nested = parse_error({"tool", "job", "stat"}).message();
      harness::soft_expect_contains(nested,
                                    "  tip: a similar subcommand exists: 'start'\n\n"
                                    "Usage: tool job [OPTIONS] <COMMAND>\n");
      harness::soft_expect_eq(parse_error({"tool", "job", "hal"}).message().find("tip"),
                              std::string::npos);
    });

const harness::Registered unexpected_option_tips =
    harness::test("match_errors::unexpected_option_tips", [] {
      harness::soft_expect_eq(parse_error({"tool", "job", "start", "1", "--perod", "5"}).message(),
                              "error: unexpected argument '--perod' found\n"
                              "\n"
                              "  tip: a similar argument exists: '--period'\n"
                              "\n"
                              "Usage: tool job start [OPTIONS] <ID>\n"
                              "\n"
                              "For more information, try '--help'.\n");
      // with a positional still to fill, how to pass the word as a value
      harness::soft_expect_eq(parse_error({"tool", "put", "-x"}).message(),
                              "error: unexpected argument '-x' found\n"
                              "\n"
                              "  tip: to pass '-x' as a value, use '-- -x'\n"
                              "\n"
                              "Usage: tool put [OPTIONS] <KEY> [MODE]\n"
                              "\n"
                              "For more information, try '--help'.\n");
    });

}  // namespace
