#include "kiv/argparse/parse_error.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using argparse::ParseError;
using Kind = argparse::ParseErrorKind;

TEST(ParseError, KindsNamesAndWhereTheyBelong) {
  struct Case {
    Kind kind;
    std::string_view name;
    bool request;
  };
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
    const ParseError error(c.kind, "text");
    EXPECT_EQ(argparse::kind_name(c.kind), c.name);
    EXPECT_EQ(error.is_request(), c.request) << c.name;
    EXPECT_EQ(error.exit_status(), c.request ? 0 : 2) << c.name;
  }
}

TEST(ParseError, ConversionErrorsHaveTheirExactTexts) {
  const ParseError missing = ParseError::missing_argument("pulse_psyche");
  EXPECT_EQ(missing.kind(), Kind::MissingArgument);
  EXPECT_EQ(missing.message(), "the following required argument was not provided: pulse_psyche");
  EXPECT_EQ(missing.offending(), "pulse_psyche");
  const ParseError none = ParseError::no_subcommand();
  EXPECT_EQ(none.kind(), Kind::NoSubcommand);
  EXPECT_EQ(none.message(), "a subcommand is required but one was not provided");
  const ParseError unknown = ParseError::unknown_subcommand("foobar");
  EXPECT_EQ(unknown.kind(), Kind::UnknownSubcommand);
  EXPECT_EQ(unknown.message(), "the subcommand 'foobar' wasn't recognized");
  EXPECT_EQ(unknown.offending(), "foobar");
}

TEST(ParseError, CompletedKeepsKindAndAddsUsageAndHint) {
  const ParseError done = ParseError::no_subcommand().completed("Usage: kiv [COMMAND]");
  EXPECT_EQ(done.kind(), Kind::NoSubcommand);
  EXPECT_EQ(done.message(),
            "error: a subcommand is required but one was not provided\n"
            "\n"
            "Usage: kiv [COMMAND]\n"
            "\n"
            "For more information, try '--help'.\n");
}

TEST(ParseError, PrintWritesWhereTheKindBelongsAndReturnsTheStatus) {
  const ParseError help(Kind::HelpRequested, "help text\n");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(help.print(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "help text\n");

  const ParseError empty(Kind::HelpOnEmptyCommandLine, "help text\n");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(empty.print(), 2);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "help text\n");
}

}  // namespace
