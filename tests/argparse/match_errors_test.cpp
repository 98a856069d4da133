// Command lines the test grammar rejects: the kind, the offending text, and
// the whole report for a few.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error_kind_diagnostic.h"
#include "kiv/argparse/parser.h"
#include "kiv/harness.h"
#include "test_grammar.h"

namespace {

using kiv::argparse::ParseError;
using kiv::argparse::ParseErrorKind;
using Kind = kiv::argparse::ParseErrorKind;

// Runs one command line through the test grammar and returns the error by value, so a test can go
// straight on to kind(), offending() or message(). The vector is a copy that ends with the call,
// but its views still point to the caller's characters, which must stay alive until then.
ParseError parse_error(std::vector<std::string_view> argv) {
  kiv::argparse::Result<kiv::argparse::Matches> result =
      kiv::argparse::parse(test_grammar::kTool, argv);
  // A line that parses has no error to return, so this one takes its place. No row of the rejected
  // table expects HelpRequested, and no expected report holds this text, so an accepted line shows
  // up there as a mismatch instead of reading an error that does not exist.
  if (result) return ParseError(Kind::HelpRequested, "unexpectedly parsed");
  return std::move(result).error();
}

// One rejected command line and what its error must say. The views point to string literals, which
// outlive the table.
struct Rejected {
  std::string_view name;
  // Begins with the program name, like the argv of main, so the first word that is really parsed
  // is the second one.
  std::vector<std::string_view> argv;
  Kind kind;
  // What offending() must return, which is not always a word of the line: "-vx" yields only the
  // unknown letter as "-x", a missing positional yields its placeholder "<KEY>", and a missing
  // subcommand yields an empty text.
  std::string_view offending;
};

// The offending text follows the kind of failure. A conflict or repetition names the argument in
// its declared form, so "--count 1 --count=2" gives "--count <COUNT>". An option without its value
// is named as typed, "-m" or "--count", while a value that does not read is given alone, so
// "--count=-1" gives "-1". The two range rows sit exactly one past the largest value:
// 18446744073709551616 is 2^64 and 4294967296 is 2^32. A row's word cannot hold a NUL byte, since
// a view made from a literal ends at the first one.
const std::vector<Rejected> rejected = {
    // words that name nothing
    {"unknown_subcommand", {"tool", "nope"}, Kind::UnknownSubcommand, "nope"},
    {"unknown_nested_subcommand", {"tool", "job", "nope"}, Kind::UnknownSubcommand, "nope"},
    {"no_subcommand_after_double_dash",
     {"tool", "--", "put"},
     Kind::UnexpectedArgument,
     "put"},  // no subcommand after "--"
    {"option_after_double_dash",
     {"tool", "put", "k", "slow", "--", "--verbose"},
     Kind::UnexpectedArgument,
     "--verbose"},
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
    {"missing_value_before_double_dash",
     {"tool", "put", "k", "--count", "--"},
     Kind::BadValue,
     "--count"},
    {"missing_value_before_help", {"tool", "put", "k", "--count", "-h"}, Kind::BadValue, "--count"},
    {"missing_short_value_before_cluster", {"tool", "put", "k", "-m", "-vq"}, Kind::BadValue, "-m"},
    // a value that begins with '-' but names no option: it had to be attached
    {"detached_negative_number", {"tool", "put", "k", "--count", "-1"}, Kind::BadValue, "-1"},
    {"detached_hyphen_value", {"tool", "put", "k", "-m", "-x"}, Kind::BadValue, "-x"},
    {"detached_unknown_long_option",
     {"tool", "put", "k", "--from-file", "--nope=1"},
     Kind::BadValue,
     "--nope=1"},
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

// The table is handed over while this constant is initialized, before main runs. Dynamic
// initialization follows the order of definition within a file, so `rejected` has to stay above
// this line; moved below, it would be passed before its rows were built.
const kiv::harness::Registered rejected_command_lines =
    kiv::harness::table("match_errors::rejected", rejected, [](const Rejected& c) {
      KIV_CONTEXT(c.argv);
      const ParseError error = parse_error(c.argv);
      // Needs a name: the object then lives to the end of the lambda and is still there when the
      // checks below run, while an unnamed temporary would be gone before the first of them.
      const kiv::harness::Context message("message", error.message());
      // A mismatch prints the kind by name through append_diagnostic from error_kind_diagnostic.h,
      // which is why that header is included although nothing here calls it directly.
      kiv::harness::check_eq(error.kind(), c.kind);
      kiv::harness::check_eq(error.offending(), c.offending);
      // Help and version also end a parse through the error path, so a failure must not count as
      // such a request. The row for "--count -h" is the close case: the line holds a help flag,
      // yet the missing value is what gets reported.
      KIV_CHECK(!error.is_request());
    });

// With several conflicts on one line, the pair reported is the one whose
// first member comes earliest, then whose second does; the declaration order
// does not matter.
const kiv::harness::Registered conflict_reports_the_earliest_pair =
    kiv::harness::test("match_errors::conflict_reports_the_earliest_pair", [] {
      using kiv::argparse::Action;
      using kiv::argparse::Arg;
      using kiv::argparse::Command;
      namespace kinds = kiv::argparse::kinds;
      // The declared pairs are a-b, c-d, a-d and a-e, each written on one side only, so the cases
      // also show that a conflict works in both directions. Static storage lets the constexpr
      // command below refer to this array, as the address of an automatic object is not a constant
      // expression.
      static constexpr std::array kArgs = {
          Arg("a").long_option().value_kind(kinds::Flag).conflicts_with("b"),
          Arg("b").long_option().value_kind(kinds::Flag),
          Arg("c").long_option().value_kind(kinds::Flag),
          Arg("d").long_option().value_kind(kinds::Flag).conflicts_with("c").conflicts_with("a"),
          Arg("e").long_option().action(Action::Append).conflicts_with("a"),
          Arg("words").action(Action::Append).one_or_more(),
      };
      static constexpr Command kPairs = Command("pairs").args(kArgs);
      // In the first case --c is word 1, --a 2, --b 3 and --d 4, so the pairs are c-d (1,4), a-b
      // (2,3) and a-d (2,4); c-d wins for its first member although a-b is complete earlier. In
      // the second, a-d (1,3) beats a-b (1,4) on the second member. The last case settles which
      // occurrence of a repeated option counts: --e stands before and after --b, and "--e <E>,
      // --a" is right only if its first place is used; by its last place, "--b, --a" would win.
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
        KIV_CONTEXT(argv);
        kiv::argparse::Result<kiv::argparse::Matches> result = kiv::argparse::parse(kPairs, argv);
        // Has to hold before the next lines, which read an error that exists only when the parse
        // failed.
        KIV_REQUIRE(!result);
        kiv::harness::check_eq(result.error().kind(), Kind::ConflictingArguments);
        kiv::harness::check_eq(result.error().offending(), offending);
      }
      // No pair: each side alone, however often.
      const std::vector<std::string_view> alone = {"pairs", "--e", "1", "w",
                                                   "--b",   "--e", "2", "--c"};
      // Each declared pair includes --a or --d, and neither is on this line. Giving --e twice is
      // accepted because its action is Append; for an option that takes a single value, the
      // repetition itself is a ConflictingArguments error.
      KIV_CHECK(kiv::argparse::parse(kPairs, alone));
    });

// Every failure ends with the usage of the command concerned and the hint.
const kiv::harness::Registered report_layout =
    kiv::harness::test("match_errors::report_layout", [] {
      // The usage line belongs to the command the parse had reached, here "tool put", not to the
      // root. The upper bound in the text is 2^64 - 1, the largest value of the option's type.
      kiv::harness::check_eq(
          parse_error({"tool", "put", "k", "--count", "abc"}).message(),
          "error: invalid value 'abc' for '--count <COUNT>': expected a whole number from 0 "
          "to 18446744073709551615\n"
          "\n"
          "Usage: tool put [OPTIONS] <KEY> [MODE]\n"
          "\n"
          "For more information, try '--help'.\n");
      // The line lacks the required <ID> as well, but the parse stops at --period first: what is
      // missing from the whole line is only looked for once its words have been read.
      kiv::harness::check_eq(
          parse_error({"tool", "job", "start", "--period"}).message(),
          "error: a value is required for '--period <PERIOD>' but none was supplied\n"
          "\n"
          "Usage: tool job start [OPTIONS] <ID>\n"
          "\n"
          "For more information, try '--help'.\n");
      // The command stands as <COMMAND> here because "job" cannot run without a subcommand; the
      // root, which can, shows [COMMAND] in its usage.
      kiv::harness::check_eq(parse_error({"tool", "job", "--dry-run"}).message(),
                             "error: a subcommand is required but one was not provided\n"
                             "\n"
                             "Usage: tool job [OPTIONS] <COMMAND>\n"
                             "\n"
                             "For more information, try '--help'.\n");
    });

// What follows an option decides between two reports. If the word is an option the command knows,
// as in "--count --verbose", the value counts as missing and the option is the offending text. If
// it names no option, as in "--count -1", it is taken for the value that was meant, and the
// message shows how to attach it.
const kiv::harness::Registered value_beginning_with_hyphen_must_be_attached =
    kiv::harness::test("match_errors::value_beginning_with_hyphen_must_be_attached", [] {
      kiv::harness::check_eq(
          parse_error({"tool", "job", "start", "1", "--period", "-5"}).message(),
          "error: the value '-5' for '--period <PERIOD>' starts with '-', so it must be "
          "attached: '--period=-5'\n"
          "\n"
          "Usage: tool job start [OPTIONS] <ID>\n"
          "\n"
          "For more information, try '--help'.\n");
      // the form shown is the option as typed, a cluster of short options included
      const std::string cluster = parse_error({"tool", "put", "k", "-vm", "-x"}).message();
      // The message uses two forms of one option: the declared '--message <MESSAGE>' says what was
      // being filled, while the advice extends the typed cluster, so "-vm" and "-x" become
      // '-vm=-x'. Cutting at the first newline leaves the advice at the very end of the compared
      // text, so nothing may follow it.
      kiv::harness::check_eq(
          cluster.substr(0, cluster.find('\n')),
          "error: the value '-x' for '--message <MESSAGE>' starts with '-', so it must be "
          "attached: '-vm=-x'");
    });

const kiv::harness::Registered messages_name_the_offending_text =
    kiv::harness::test("match_errors::messages_name_the_offending_text", [] {
      // In the row with the invalid byte, the argument ends in the single byte 0xFF, while the
      // expected text is a raw literal in which \xff is four printable characters. Its newline
      // therefore needs an ordinary literal of its own, joined to the raw one by the compiler.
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
          // an invalid byte is shown as \xNN, so the message itself stays valid text
          {{"tool", "put", "a\xff"},
           R"(error: invalid value 'a\xff' for '<KEY>': not valid UTF-8)"
           "\n"},
          {{"tool", "nope"}, "error: the subcommand 'nope' wasn't recognized\n"},
      };
      for (const auto& [argv, first_line] : cases) {
        KIV_CONTEXT(argv);
        const std::string message = parse_error(argv).message();
        // The + 1 keeps the newline, so the first line is checked to its end. If the message had
        // no newline, npos + 1 would wrap to 0 and give an empty text, which matches none of the
        // expected lines.
        kiv::harness::check_eq(message.substr(0, message.find('\n') + 1), first_line);
      }
    });

// Words from the command line reach the terminal escaped as the diagnostic
// form escapes them: no escape sequence, carriage return, C1 control or
// direction override gets through raw, wherever the word lands.
const kiv::harness::Registered user_text_is_escaped =
    kiv::harness::test("match_errors::user_text_is_escaped_in_every_message", [] {
      const std::string_view hostile = "\x1b]0;TITLE\x07\x1b[2J\rfake";
      const std::string_view shown = R"(\u{1b}]0;TITLE\u{7}\u{1b}[2J\rfake)";
      // This string and the next are named variables because the rows below hold only views of
      // them; a temporary built inside a row would be destroyed before the loop parses it.
      const std::string attached_flag = std::string("--verbose=") + std::string(hostile);
      const std::string unknown_option = std::string("--") + std::string(hostile);
      // The same text is placed as a subcommand, an option name, a detached value, an attached
      // value and an extra positional, as each message inserts it on its own path. Expected texts
      // are only beginnings, so some stop in mid-sentence. The literal with U+009B is split after
      // "\x9B" because a hexadecimal escape takes every hex digit that follows and would swallow
      // the "2". The last row shows that a quote and a backslash are escaped too, so a word cannot
      // seem to close the quotes around it.
      const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
          {{"tool", hostile},
           "error: the subcommand '" + std::string(shown) + "' wasn't recognized\n"},
          {{"tool", "put", "k", unknown_option},
           "error: unexpected argument '--" + std::string(shown) + "' found\n"},
          {{"tool", "put", "k", "--count", "1\x1b[2J"},
           R"(error: invalid value '1\u{1b}[2J' for '--count <COUNT>': expected a whole number)"},
          {{"tool", "put", "k", attached_flag},
           "error: unexpected value '" + std::string(shown) + "' for '--verbose' found;"},
          {{"tool", "put", "k", "slow",
            "\xC2\x9B"
            "2J\xE2\x80\xAEx"},
           R"(error: unexpected argument '\u{9b}2J\u{202e}x' found)"},
          {{"tool", "put", "k", "slow", "it's\\"}, R"(error: unexpected argument 'it\'s\\' found)"},
      };
      for (const auto& [argv, start] : cases) {
        KIV_CONTEXT(argv);
        const ParseError error = parse_error(argv);
        const kiv::harness::Context message("message", error.message());
        kiv::harness::check_starts_with(error.message(), start);
        for (const char c : error.message()) {
          const auto byte = static_cast<unsigned char>(c);
          // Covers the whole report, beyond the beginning compared above. The newline is allowed
          // because the report has several lines. The cast matters where char is signed: bytes
          // from 0x80 up would be negative and fail the range test. Such bytes pass here, as UTF-8
          // text needs them, so the row with U+009B and U+202E relies on the comparison of its
          // beginning.
          KIV_CHECK(byte == '\n' || (byte >= 0x20 && byte != 0x7f));
        }
      }
      // The bare message of a record conversion escapes too.
      kiv::harness::check_eq(ParseError::unknown_subcommand("\x1b[2J").message(),
                             R"(the subcommand '\u{1b}[2J' wasn't recognized)");
    });

const kiv::harness::Registered unknown_subcommand_suggests_similar_names =
    kiv::harness::test("match_errors::unknown_subcommand_suggests_similar_names", [] {
      kiv::harness::check_eq(parse_error({"tool", "sya"}).message(),
                             "error: the subcommand 'sya' wasn't recognized\n"
                             "\n"
                             "  tip: a similar subcommand exists: 'say'\n"
                             "\n"
                             "Usage: tool [COMMAND]\n"
                             "\n"
                             "For more information, try '--help'.\n");
      // several, closest first; hidden commands are never suggested
      const std::string several = parse_error({"tool", "pat"}).message();
      // Both names differ from "pat" in one letter. The blank lines around the expected text make
      // sure the tip is a paragraph of its own.
      kiv::harness::check_contains(several,
                                   "\n\n  tip: some similar subcommands exist: 'put', 'cat'\n\n");
      // "secre" is one letter short of the hidden "secret", so only its being hidden keeps the tip
      // away. The search covers the whole message, including the echoed word, so a word tested
      // this way must not itself contain "tip".
      kiv::harness::check_eq(parse_error({"tool", "secre"}).message().find("tip"),
                             std::string::npos);
      kiv::harness::check_eq(parse_error({"tool", "foobar"}).message().find("tip"),
                             std::string::npos);
      // under a subcommand, its own names; hidden aliases are not suggested
      const std::string nested = parse_error({"tool", "job", "stat"}).message();
      // The candidates come from the command reached, "job", and so does the usage line below the
      // tip.
      kiv::harness::check_contains(nested,
                                   "  tip: a similar subcommand exists: 'start'\n\n"
                                   "Usage: tool job [OPTIONS] <COMMAND>\n");
      // "hal" is one letter short of "halt", an alias below "job" that is accepted when typed in
      // full but not offered.
      kiv::harness::check_eq(parse_error({"tool", "job", "hal"}).message().find("tip"),
                             std::string::npos);
    });

// Three different tips can follow an unexpected argument: a similar option name, the reason a word
// after "--" was not read as what it names, and the "-- -x" form while a positional is still open.
// Which one appears depends on where the word stands, so each group below fixes one situation.
const kiv::harness::Registered unexpected_option_tips =
    kiv::harness::test("match_errors::unexpected_option_tips", [] {
      kiv::harness::check_eq(parse_error({"tool", "job", "start", "1", "--perod", "5"}).message(),
                             "error: unexpected argument '--perod' found\n"
                             "\n"
                             "  tip: a similar argument exists: '--period'\n"
                             "\n"
                             "Usage: tool job start [OPTIONS] <ID>\n"
                             "\n"
                             "For more information, try '--help'.\n");
      // after "--" a word is a value: no tip repeats it, one says why it was not
      // read as the option or subcommand it names
      kiv::harness::check_eq(parse_error({"tool", "put", "k", "slow", "--", "--verbose"}).message(),
                             "error: unexpected argument '--verbose' found\n"
                             "\n"
                             "  tip: '--verbose' was taken as a value because it comes after '--'\n"
                             "\n"
                             "Usage: tool put [OPTIONS] <KEY> [MODE]\n"
                             "\n"
                             "For more information, try '--help'.\n");
      // Each last word names something where it stands: a subcommand, the built-in help as word
      // and as flag, a hidden command typed in full, and a cluster of known letters. No positional
      // is left to take it, since the root has none and "k slow" fills both of put's. The first
      // element spells out its type because a list of bare braces gives the loop nothing to deduce
      // from.
      for (const std::vector<std::string_view>& argv :
           {std::vector<std::string_view>{"tool", "--", "job"},
            {"tool", "--", "help"},
            {"tool", "--", "--help"},
            {"tool", "--", "secret"},
            {"tool", "put", "k", "slow", "--", "-vq"}}) {
        KIV_CONTEXT(argv);
        const std::string message = parse_error(argv).message();
        kiv::harness::check_contains(message, "was taken as a value because it comes after '--'");
        // The word is already an exact name, so a tip about similar names would only repeat it.
        kiv::harness::check_eq(message.find("similar"), std::string::npos);
      }
      // After "--" the tip needs an exact name: "extra" names nothing, and "--verbos", one letter
      // short of --verbose, gets neither the explanation nor the similar-name tip it could get
      // before the separator.
      for (const std::vector<std::string_view>& argv :
           {std::vector<std::string_view>{"tool", "put", "k", "slow", "--", "extra"},
            {"tool", "put", "k", "slow", "--", "--verbos"}}) {
        KIV_CONTEXT(argv);
        const std::string message = parse_error(argv).message();
        kiv::harness::check_eq(message.find("tip"), std::string::npos);
      }
      // with a positional still to fill, how to pass the word as a value
      kiv::harness::check_eq(parse_error({"tool", "put", "-x"}).message(),
                             "error: unexpected argument '-x' found\n"
                             "\n"
                             "  tip: to pass '-x' as a value, use '-- -x'\n"
                             "\n"
                             "Usage: tool put [OPTIONS] <KEY> [MODE]\n"
                             "\n"
                             "For more information, try '--help'.\n");
    });

}  // namespace
