// Command lines the grammar rejects, each with the kind of its ParseError,
// and the help and version outcomes.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "argv_text.h"
#include "kiv/cli/diagnostic.h"
#include "parse_outcome.h"

namespace cli_test {
namespace {

using kiv::argparse::ParseErrorKind;
using Kind = kiv::argparse::ParseErrorKind;

// A line that must not parse, with the kind of error it must give. The rows for repeated options
// also supply every required word, as in `stop --all --all` or `new-alarm ... myid 5m`, so that
// the repetition is the one thing wrong with them.
struct RejectedLine {
  // The whole line including the program name. The views point at string literals, so they stay
  // valid for the life of the table.
  std::vector<std::string_view> argv;
  // Closely related lines can differ here. `_psyche-wrapper myid -1 3 sess` is an
  // UnexpectedArgument because -1 reads as an option, while with "--" before it the same -1
  // reaches the number parser and is a BadValue. The overflow rows sit one past the limit:
  // 18446744073709551616 is 2^64, and 4294967296, used for the third value of _psyche-wrapper, is
  // 2^32.
  ParseErrorKind kind;
};

// clang-format off
const std::vector<RejectedLine> kRejectedLines = {
    // Help outcomes; their texts are compared with golden files elsewhere.
    {{"kiv"}, Kind::HelpOnEmptyCommandLine},
    {{"kiv", "live"}, Kind::HelpOnEmptyCommandLine},
    {{"kiv", "--help"}, Kind::HelpRequested},
    {{"kiv", "live", "help", "start"}, Kind::HelpRequested},
    {{"kiv", "stash", "-h"}, Kind::HelpRequested},

    {{"kiv", "--version"}, Kind::VersionRequested},
    {{"kiv", "-V"}, Kind::VersionRequested},

    // Names are exact: no case folding, no dropped underscore, aliases only
    // where declared.
    {{"kiv", "foobar"}, Kind::UnknownSubcommand},
    {{"kiv", "Setup"}, Kind::UnknownSubcommand},
    {{"kiv", "psyche-wrapper", "myid", "480", "3", "sess"}, Kind::UnknownSubcommand},
    {{"kiv", "live", "foobar"}, Kind::UnknownSubcommand},
    {{"kiv", "live", "deliver"}, Kind::UnknownSubcommand},

    {{"kiv", "live", "--version"}, Kind::UnexpectedArgument},
    {{"kiv", "setup", "-V"}, Kind::UnexpectedArgument},
    {{"kiv", "--bogus"}, Kind::UnexpectedArgument},
    {{"kiv", "--", "setup", "testid"}, Kind::UnexpectedArgument},
    {{"kiv", "setup", "testid", "wait", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "setup", "--mode", "wait", "testid"}, Kind::UnexpectedArgument},
    {{"kiv", "ring", "target", "from", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "whoami", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "plugin-session-start", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "hook-check", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "hook-idle", "--all"}, Kind::UnexpectedArgument},
    {{"kiv", "list-working", "myid", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "_psyche-wrapper", "myid", "480", "3", "sess", "1", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "_spine-wrapper", "spine", "touch", "extra"}, Kind::UnexpectedArgument},
    // A word with one leading hyphen is a short option, even where a number goes.
    {{"kiv", "_psyche-wrapper", "myid", "-1", "3", "sess"}, Kind::UnexpectedArgument},
    {{"kiv", "send", "target", "-m", "text"}, Kind::UnexpectedArgument},
    {{"kiv", "live", "stop", "myid", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "live", "list-psyches", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "live", "start", "doyle", "--all"}, Kind::UnexpectedArgument},
    // After "--" every word is a value, even one that names an option.
    {{"kiv", "stop", "--", "a", "--all"}, Kind::UnexpectedArgument},
    {{"kiv", "doctor", "--", "--fix"}, Kind::UnexpectedArgument},

    {{"kiv", "setup"}, Kind::MissingArgument},
    {{"kiv", "poll"}, Kind::MissingArgument},
    {{"kiv", "poll", "--setup"}, Kind::MissingArgument},
    {{"kiv", "send"}, Kind::MissingArgument},
    {{"kiv", "deliver"}, Kind::MissingArgument},
    {{"kiv", "ring"}, Kind::MissingArgument},
    {{"kiv", "signoff"}, Kind::MissingArgument},
    {{"kiv", "stash"}, Kind::MissingArgument},
    {{"kiv", "reply"}, Kind::MissingArgument},
    {{"kiv", "sync-pull-async"}, Kind::MissingArgument},
    {{"kiv", "sync-pull-async", "--project", "myid"}, Kind::MissingArgument},
    {{"kiv", "new-alarm"}, Kind::MissingArgument},
    {{"kiv", "new-alarm", "myid"}, Kind::MissingArgument},
    {{"kiv", "new-alarm", "--message-file", "body", "myid"}, Kind::MissingArgument},
    {{"kiv", "version-remind"}, Kind::MissingArgument},
    {{"kiv", "_psyche-wrapper", "myid", "480", "3"}, Kind::MissingArgument},
    {{"kiv", "_spine-wrapper", "spine"}, Kind::MissingArgument},
    {{"kiv", "_touch-wrapper", "spine"}, Kind::MissingArgument},
    {{"kiv", "_echo-commune", "uuid", "myid"}, Kind::MissingArgument},
    {{"kiv", "_echo-commune", "--force", "--forward-to-self"}, Kind::MissingArgument},
    {{"kiv", "live", "start"}, Kind::MissingArgument},
    {{"kiv", "live", "start", "--pulse-psyche"}, Kind::MissingArgument},
    {{"kiv", "live", "revive"}, Kind::MissingArgument},
    {{"kiv", "live", "boot-spine"}, Kind::MissingArgument},
    {{"kiv", "live", "signoff", "-m", "done"}, Kind::MissingArgument},
    {{"kiv", "live", "amend-signoff"}, Kind::MissingArgument},
    {{"kiv", "live", "pulse-wait"}, Kind::MissingArgument},
    {{"kiv", "live", "suppress-drift", "doyle"}, Kind::MissingArgument},
    {{"kiv", "live", "fork", "src"}, Kind::MissingArgument},

    // Numbers are plain decimals within their type's range.
    {{"kiv", "poll", "myid", "--timeout", "abc"}, Kind::BadValue},
    {{"kiv", "poll", "myid", "--timeout", "1.5"}, Kind::BadValue},
    {{"kiv", "poll", "myid", "--timeout=-1"}, Kind::BadValue},
    {{"kiv", "poll", "myid", "--timeout", "-5"}, Kind::BadValue},  // must be attached
    {{"kiv", "poll", "myid", "--timeout", "--once"}, Kind::BadValue},
    {{"kiv", "poll", "myid", "--timeout", "18446744073709551616"}, Kind::BadValue},
    {{"kiv", "poll", "myid", "--pulse-interval", "30s"}, Kind::BadValue},
    {{"kiv", "live", "pulse-wait", "abc"}, Kind::BadValue},
    {{"kiv", "live", "pulse-wait", ""}, Kind::BadValue},
    {{"kiv", "live", "pulse-wait", "18446744073709551616"}, Kind::BadValue},
    {{"kiv", "live", "start", "waffle", "--period", "abc"}, Kind::BadValue},
    {{"kiv", "live", "revive", "waffle", "--period=18446744073709551616"}, Kind::BadValue},
    {{"kiv", "live", "fork", "src", "new", "--period", "0x10"}, Kind::BadValue},
    {{"kiv", "_psyche-wrapper", "myid", "480", "4294967296", "sess"}, Kind::BadValue},
    {{"kiv", "_psyche-wrapper", "myid", "18446744073709551616", "3", "sess"}, Kind::BadValue},
    {{"kiv", "_psyche-wrapper", "myid", "soon", "3", "sess"}, Kind::BadValue},
    {{"kiv", "_psyche-wrapper", "myid", "--", "-1", "3", "sess"}, Kind::BadValue},
    {{"kiv", "new-alarm", "--message-file", "", "myid", "5m"}, Kind::BadValue},
    {{"kiv", "new-alarm", "myid", "5m", "--message-file="}, Kind::BadValue},

    // Conflicts hold both ways; a flag or single value given twice conflicts.
    {{"kiv", "list", "--all", "--offline"}, Kind::ConflictingArguments},
    {{"kiv", "list", "--offline", "--all"}, Kind::ConflictingArguments},
    {{"kiv", "live", "list", "--all", "--offline"}, Kind::ConflictingArguments},
    {{"kiv", "live", "list", "--offline", "--here", "--all"}, Kind::ConflictingArguments},
    {{"kiv", "stop", "--all", "--all"}, Kind::ConflictingArguments},
    {{"kiv", "poll", "myid", "--timeout", "1", "--timeout", "2"}, Kind::ConflictingArguments},
    {{"kiv", "_echo-commune", "--force", "--force", "uuid", "myid", "psyche"},
     Kind::ConflictingArguments},
    {{"kiv", "new-alarm", "--message-file", "a", "--message-file", "b", "myid", "5m"},
     Kind::ConflictingArguments},
    {{"kiv", "live", "start", "doyle", "--pulse-psyche", "--pulse-psyche"},
     Kind::ConflictingArguments},
    {{"kiv", "live", "signoff", "myid", "-m", "a", "--message", "b"}, Kind::ConflictingArguments},
};
// clang-format on

TEST(RejectedCommandLines, FailWithTheirKind) {
  // One test walks the whole table with non-fatal checks, so a single run reports every row that
  // fails and not just the first.
  for (const RejectedLine& line : kRejectedLines) {
    // The trace must be set before the parse, because parse_error records its own failure when a
    // line is accepted, and that failure needs the typed words beside it too.
    SCOPED_TRACE(argv_text(line.argv));
    // Help and version rows pass through here like the faulty ones, since the parser returns them
    // as a ParseError as well.
    const std::optional<kiv::argparse::ParseError> error = parse_error(line.argv);
    if (error) {
      // Kinds are compared by name so that a mismatch prints two readable words. The message
      // streamed after it shows which complaint the parser really made.
      EXPECT_EQ(kiv::argparse::kind_name(error->kind()), kiv::argparse::kind_name(line.kind))
          << error->message();
    }
  }
}

// The whole report where its wording was chosen for what users type.
TEST(RejectedCommandLines, MessagesAnswerWhatWasTyped) {
  // Holds the full text and not a fragment, so the tip, the usage line, the blank lines and the
  // final newline are all pinned. A change to any of them has to be repeated here.
  struct Report {
    std::vector<std::string_view> argv;
    std::string_view message;
  };
  // These lines also stand in kRejectedLines, but their kind alone can't tell the cases apart.
  // `--timeout -5` and `--timeout --once` are both BadValue, yet the first is told to attach the
  // value and the second that the value is missing. In `stop -- a --all` the word a fills the
  // optional ID, which leaves --all as a surplus value. doctor takes no values, so its --fix is
  // surplus at once.
  const std::vector<Report> reports = {
      {{"kiv", "stop", "--", "a", "--all"},
       "error: unexpected argument '--all' found\n\n"
       "  tip: '--all' was taken as a value because it comes after '--'\n\n"
       "Usage: kiv stop [OPTIONS] [ID]\n\n"
       "For more information, try '--help'.\n"},
      {{"kiv", "doctor", "--", "--fix"},
       "error: unexpected argument '--fix' found\n\n"
       "  tip: '--fix' was taken as a value because it comes after '--'\n\n"
       "Usage: kiv doctor [OPTIONS]\n\n"
       "For more information, try '--help'.\n"},
      {{"kiv", "poll", "myid", "--timeout", "-5"},
       "error: the value '-5' for '--timeout <TIMEOUT>' starts with '-', so it must be attached: "
       "'--timeout=-5'\n\n"
       "Usage: kiv poll [OPTIONS] <ID> [MODE]\n\n"
       "For more information, try '--help'.\n"},
      // An option in the value's place still means the value is missing.
      {{"kiv", "poll", "myid", "--timeout", "--once"},
       "error: a value is required for '--timeout <TIMEOUT>' but none was supplied\n\n"
       "Usage: kiv poll [OPTIONS] <ID> [MODE]\n\n"
       "For more information, try '--help'.\n"},
  };
  // Each report is checked independently, so a changed wording in one leaves the others still
  // compared.
  for (const Report& report : reports) {
    SCOPED_TRACE(argv_text(report.argv));
    const std::optional<kiv::argparse::ParseError> error = parse_error(report.argv);
    // An empty result means that the line parsed and the failure is already recorded. The guard
    // only prevents reading a message that isn't there.
    if (error) {
      EXPECT_EQ(error->message(), report.message);
    }
  }
}

// Asking for the version ends the parse with a ParseError whose message is the text to print, so
// the checks look at the error and not at a command.
TEST(RejectedCommandLines, VersionIsTheRootNameAndVersionOnOneLine) {
  // Both spellings must give an identical result, including the kind and the message.
  for (std::string_view flag : {"--version", "-V"}) {
    // parse_error takes a span, which owns nothing, so the words are kept in a named vector for it
    // to view.
    const std::vector<std::string_view> argv = {"kiv", flag};
    const std::optional<kiv::argparse::ParseError> error = parse_error(argv);
    // Fatal, unlike the guards in the table tests, because the lines below dereference error. If
    // --version fails here, the test returns and -V isn't tried.
    ASSERT_TRUE(error.has_value());
    // The diagnostic form covers kind and message in one comparison. In the raw string the \n is a
    // backslash and an n, so the diagnostic must show the newline escaped. The program's version
    // is written out here and must be updated along with it.
    EXPECT_EQ(kiv::cli::diagnostic(*error),
              R"(ParseError { kind: VersionRequested, message: "kiv 1.11.21\n" })");
    // Separates an answer the user asked for from a mistake in the line, although both come back
    // as the same type.
    EXPECT_TRUE(error->is_request());
  }
}

}  // namespace
}  // namespace cli_test
