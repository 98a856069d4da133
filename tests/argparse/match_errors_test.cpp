// Command lines the test grammar rejects: the kind, the offending text, and
// the whole report for a few.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/argparse/parser.h"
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
  std::vector<std::string_view> argv;
  Kind kind;
  std::string_view offending;
};

TEST(MatchErrors, RejectedCommandLines) {
  const std::vector<Rejected> cases = {
      // words that name nothing
      {{"tool", "nope"}, Kind::UnknownSubcommand, "nope"},
      {{"tool", "job", "nope"}, Kind::UnknownSubcommand, "nope"},
      {{"tool", "--", "put"}, Kind::UnexpectedArgument, "put"},  // no subcommand after "--"
      {{"tool", "put", "k", "slow", "--", "--verbose"}, Kind::UnexpectedArgument, "--verbose"},
      {{"tool", "put", "k", "slow", "extra"}, Kind::UnexpectedArgument, "extra"},
      {{"tool", "put", "k", "--bogus"}, Kind::UnexpectedArgument, "--bogus"},
      {{"tool", "put", "k", "-x"}, Kind::UnexpectedArgument, "-x"},
      {{"tool", "put", "k", "-vx"}, Kind::UnexpectedArgument, "-x"},
      {{"tool", "put", "k", "-V"}, Kind::UnexpectedArgument, "-V"},  // version only at the root
      {{"tool", "put", "k", "--version"}, Kind::UnexpectedArgument, "--version"},
      {{"tool", "say", "-x"}, Kind::UnexpectedArgument, "-x"},  // a list's first word
      {{"tool", "put", "k", "--verbose=yes"}, Kind::UnexpectedArgument, "--verbose=yes"},
      {{"tool", "--help=all"}, Kind::UnexpectedArgument, "--help=all"},
      {{"tool", "help", "-x"}, Kind::UnexpectedArgument, "-x"},
      {{"tool", "help", "nope"}, Kind::UnknownSubcommand, "nope"},
      {{"tool", "help", "put", "more"}, Kind::UnknownSubcommand, "more"},
      // given twice, conflicts both ways
      {{"tool", "put", "k", "--verbose", "-v"}, Kind::ConflictingArguments, "--verbose"},
      {{"tool", "put", "k", "--count", "1", "--count=2"},
       Kind::ConflictingArguments,
       "--count <COUNT>"},
      {{"tool", "put", "k", "--verbose", "--quiet"},
       Kind::ConflictingArguments,
       "--verbose, --quiet"},
      {{"tool", "put", "-q", "k", "-v"}, Kind::ConflictingArguments, "--quiet, --verbose"},
      // an option without its value
      {{"tool", "put", "k", "--count"}, Kind::BadValue, "--count"},
      {{"tool", "put", "k", "--count", "--verbose"}, Kind::BadValue, "--count"},
      {{"tool", "put", "k", "-m"}, Kind::BadValue, "-m"},
      {{"tool", "need", "--name"}, Kind::BadValue, "--name"},
      {{"tool", "put", "k", "--count", "--"}, Kind::BadValue, "--count"},
      {{"tool", "put", "k", "--count", "-h"}, Kind::BadValue, "--count"},
      {{"tool", "put", "k", "-m", "-vq"}, Kind::BadValue, "-m"},
      // a value that begins with '-' but names no option: it had to be attached
      {{"tool", "put", "k", "--count", "-1"}, Kind::BadValue, "-1"},
      {{"tool", "put", "k", "-m", "-x"}, Kind::BadValue, "-x"},
      {{"tool", "put", "k", "--from-file", "--nope=1"}, Kind::BadValue, "--nope=1"},
      // values their type rejects
      {{"tool", "put", "k", "--count", "abc"}, Kind::BadValue, "abc"},
      {{"tool", "put", "k", "--count", ""}, Kind::BadValue, ""},
      {{"tool", "put", "k", "--count=-1"}, Kind::BadValue, "-1"},
      {{"tool", "put", "k", "--count", "+1"}, Kind::BadValue, "+1"},
      {{"tool", "put", "k", "--count", " 1"}, Kind::BadValue, " 1"},
      {{"tool", "put", "k", "--count", "0x10"}, Kind::BadValue, "0x10"},
      {{"tool", "put", "k", "--count", "18446744073709551616"},
       Kind::BadValue,
       "18446744073709551616"},
      {{"tool", "put", "k", "--limit", "4294967296"}, Kind::BadValue, "4294967296"},
      {{"tool", "put", "k", "--from-file="}, Kind::BadValue, ""},
      {{"tool", "cat", ""}, Kind::BadValue, ""},
      {{"tool", "put", "\xff"}, Kind::BadValue, "\xff"},
      {{"tool", "put", "\xc0\xaf"}, Kind::BadValue, "\xc0\xaf"},  // overlong '/'
      {{"tool", "say", "bob", "hi", "\xed\xa0\x80"}, Kind::BadValue, "\xed\xa0\x80"},  // surrogate
      // what the end of the line finds missing
      {{"tool", "put"}, Kind::MissingArgument, "<KEY>"},
      {{"tool", "put", "--count", "1"}, Kind::MissingArgument, "<KEY>"},
      {{"tool", "cat", "-n"}, Kind::MissingArgument, "<FILES>..."},
      {{"tool", "need"}, Kind::MissingArgument, "--name <NAME>"},
      {{"tool", "job", "start"}, Kind::MissingArgument, "<ID>"},
      {{"tool", "job", "--dry-run"}, Kind::NoSubcommand, ""},
  };
  for (const Rejected& c : cases) {
    std::string line;
    for (std::string_view word : c.argv) line += std::string(word) + ' ';
    const ParseError error = parse_error(c.argv);
    EXPECT_EQ(error.kind(), c.kind) << line << "\n" << error.message();
    EXPECT_EQ(error.offending(), c.offending) << line;
    EXPECT_FALSE(error.is_request()) << line;
  }
}

// With several conflicts on one line, the pair reported is the one whose
// first member comes earliest, then whose second does; the declaration order
// does not matter.
TEST(MatchErrors, ConflictReportsTheEarliestPair) {
  using argparse::Action;
  using argparse::Arg;
  using argparse::Command;
  using argparse::ValueType;
  static constexpr std::array kArgs = {
      Arg("a").long_option().value_type(ValueType::Flag).conflicts_with("b"),
      Arg("b").long_option().value_type(ValueType::Flag),
      Arg("c").long_option().value_type(ValueType::Flag),
      Arg("d").long_option().value_type(ValueType::Flag).conflicts_with("c").conflicts_with("a"),
      Arg("e").long_option().action(Action::Append).conflicts_with("a"),
      Arg("words").action(Action::Append).one_or_more(),
  };
  static constexpr Command kPairs = Command("pairs").args(kArgs);
  const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> cases = {
      {{"pairs", "--c", "--a", "--b", "--d"}, "--c, --d"},
      {{"pairs", "--a", "--c", "--d", "--b"}, "--a, --d"},
      {{"pairs", "--a", "--c", "--b", "--d"}, "--a, --b"},
      {{"pairs", "--d", "--c"}, "--d, --c"},
      {{"pairs", "w", "--e", "1", "x", "--e", "2", "--b", "--a"}, "--e <E>, --a"},
      {{"pairs", "--b", "--e", "1", "--a"}, "--b, --a"},
      {{"pairs", "--e", "1", "--b", "--e", "2", "--a", "--d"}, "--e <E>, --a"},
  };
  for (const auto& [argv, offending] : cases) {
    argparse::Result<argparse::Matches> result = argparse::parse(kPairs, argv);
    ASSERT_FALSE(result) << argv[1];
    EXPECT_EQ(result.error().kind(), Kind::ConflictingArguments);
    EXPECT_EQ(result.error().offending(), offending) << argv[1];
  }
  // No pair: each side alone, however often.
  const std::vector<std::string_view> alone = {"pairs", "--e", "1", "w", "--b", "--e", "2", "--c"};
  EXPECT_TRUE(argparse::parse(kPairs, alone));
}

// Every failure ends with the usage of the command concerned and the hint.
TEST(MatchErrors, ReportLayout) {
  EXPECT_EQ(parse_error({"tool", "put", "k", "--count", "abc"}).message(),
            "error: invalid value 'abc' for '--count <COUNT>': expected a whole number from 0 "
            "to 18446744073709551615\n"
            "\n"
            "Usage: tool put [OPTIONS] <KEY> [MODE]\n"
            "\n"
            "For more information, try '--help'.\n");
  EXPECT_EQ(parse_error({"tool", "job", "start", "--period"}).message(),
            "error: a value is required for '--period <PERIOD>' but none was supplied\n"
            "\n"
            "Usage: tool job start [OPTIONS] <ID>\n"
            "\n"
            "For more information, try '--help'.\n");
  EXPECT_EQ(parse_error({"tool", "job", "--dry-run"}).message(),
            "error: a subcommand is required but one was not provided\n"
            "\n"
            "Usage: tool job [OPTIONS] <COMMAND>\n"
            "\n"
            "For more information, try '--help'.\n");
}

TEST(MatchErrors, ValueBeginningWithHyphenMustBeAttached) {
  EXPECT_EQ(parse_error({"tool", "job", "start", "1", "--period", "-5"}).message(),
            "error: the value '-5' for '--period <PERIOD>' starts with '-', so it must be "
            "attached: '--period=-5'\n"
            "\n"
            "Usage: tool job start [OPTIONS] <ID>\n"
            "\n"
            "For more information, try '--help'.\n");
  // the form shown is the option as typed, a cluster of short options included
  const std::string cluster = parse_error({"tool", "put", "k", "-vm", "-x"}).message();
  EXPECT_EQ(
      cluster.substr(0, cluster.find('\n')),
      "error: the value '-x' for '--message <MESSAGE>' starts with '-', so it must be attached: "
      "'-vm=-x'");
}

TEST(MatchErrors, MessagesNameTheOffendingText) {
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
      {{"tool", "cat", ""}, "error: invalid value '' for '<FILES>...': a path must not be empty\n"},
      // invalid UTF-8 is shown as U+FFFD, so the message itself stays valid text
      {{"tool", "put", "a\xff"},
       "error: invalid value 'a\xef\xbf\xbd' for '<KEY>': not valid UTF-8\n"},
      {{"tool", "nope"}, "error: the subcommand 'nope' wasn't recognized\n"},
  };
  for (const auto& [argv, first_line] : cases) {
    const std::string message = parse_error(argv).message();
    EXPECT_EQ(message.substr(0, message.find('\n') + 1), first_line);
  }
}

TEST(MatchErrors, UnknownSubcommandSuggestsSimilarNames) {
  EXPECT_EQ(parse_error({"tool", "sya"}).message(),
            "error: the subcommand 'sya' wasn't recognized\n"
            "\n"
            "  tip: a similar subcommand exists: 'say'\n"
            "\n"
            "Usage: tool [COMMAND]\n"
            "\n"
            "For more information, try '--help'.\n");
  // several, closest first; hidden commands are never suggested
  const std::string several = parse_error({"tool", "pat"}).message();
  EXPECT_NE(several.find("\n\n  tip: some similar subcommands exist: 'put', 'cat'\n\n"),
            std::string::npos)
      << several;
  EXPECT_EQ(parse_error({"tool", "secre"}).message().find("tip"), std::string::npos);
  EXPECT_EQ(parse_error({"tool", "foobar"}).message().find("tip"), std::string::npos);
  // under a subcommand, its own names; hidden aliases are not suggested
  const std::string nested = parse_error({"tool", "job", "stat"}).message();
  EXPECT_NE(nested.find("  tip: a similar subcommand exists: 'start'\n\n"
                        "Usage: tool job [OPTIONS] <COMMAND>\n"),
            std::string::npos)
      << nested;
  EXPECT_EQ(parse_error({"tool", "job", "hal"}).message().find("tip"), std::string::npos);
}

TEST(MatchErrors, UnexpectedOptionTips) {
  EXPECT_EQ(parse_error({"tool", "job", "start", "1", "--perod", "5"}).message(),
            "error: unexpected argument '--perod' found\n"
            "\n"
            "  tip: a similar argument exists: '--period'\n"
            "\n"
            "Usage: tool job start [OPTIONS] <ID>\n"
            "\n"
            "For more information, try '--help'.\n");
  // after "--" a word is a value: no tip repeats it, one says why it was not
  // read as the option or subcommand it names
  EXPECT_EQ(parse_error({"tool", "put", "k", "slow", "--", "--verbose"}).message(),
            "error: unexpected argument '--verbose' found\n"
            "\n"
            "  tip: '--verbose' was taken as a value because it comes after '--'\n"
            "\n"
            "Usage: tool put [OPTIONS] <KEY> [MODE]\n"
            "\n"
            "For more information, try '--help'.\n");
  for (const std::vector<std::string_view>& argv :
       {std::vector<std::string_view>{"tool", "--", "job"},
        {"tool", "--", "help"},
        {"tool", "--", "--help"},
        {"tool", "--", "secret"},
        {"tool", "put", "k", "slow", "--", "-vq"}}) {
    const std::string message = parse_error(argv).message();
    EXPECT_NE(message.find("was taken as a value because it comes after '--'"), std::string::npos)
        << message;
    EXPECT_EQ(message.find("similar"), std::string::npos) << message;
  }
  for (const std::vector<std::string_view>& argv :
       {std::vector<std::string_view>{"tool", "put", "k", "slow", "--", "extra"},
        {"tool", "put", "k", "slow", "--", "--verbos"}}) {
    const std::string message = parse_error(argv).message();
    EXPECT_EQ(message.find("tip"), std::string::npos) << message;
  }
  // with a positional still to fill, how to pass the word as a value
  EXPECT_EQ(parse_error({"tool", "put", "-x"}).message(),
            "error: unexpected argument '-x' found\n"
            "\n"
            "  tip: to pass '-x' as a value, use '-- -x'\n"
            "\n"
            "Usage: tool put [OPTIONS] <KEY> [MODE]\n"
            "\n"
            "For more information, try '--help'.\n");
}

}  // namespace
