// A small constant grammar that uses every declaration feature of the parser:
//
//   tool [COMMAND]                      version, help on empty
//     put <KEY> [MODE] [OPTIONS]        alias `store`, group, every value type,
//                                       short options, conflict, append
//     say <SPEAKER> [WORDS]...          trailing list
//     cat <FILES>... [OPTIONS]          many-valued positional, not trailing;
//                                       many-valued and trailing options
//     need --name <NAME> [--level]      required option
//     secret                            hidden
//     job <COMMAND>                     subcommand required, help on empty
//       start <ID> [--period] [--fast]
//       stop                            alias `halt`
#pragma once

#include <array>
#include <string_view>

#include "kiv/argparse/arg.h"
#include "kiv/argparse/command.h"

namespace test_grammar {

using kiv::argparse::Action;
using kiv::argparse::Arg;
using kiv::argparse::Command;
using kiv::argparse::Group;
namespace kinds = kiv::argparse::kinds;

// An argument with neither a long nor a short option is positional, and positionals fill in this
// order: `put k slow` gives key "k" and mode "slow". The matching tests also print values in this
// order, so moving an entry changes their expected strings. `count` has a default and always shows
// up, as 3 if not given; `limit` has none and is absent until given. Values are read by id, so
// `--from-file` is found under "file".
inline constexpr std::array kPutArgs = {
    Arg("key").required().help("The key to store under"),
    Arg("mode").default_value("fast").help("How to store it"),
    Arg("count").long_option().value_kind(kinds::U64).default_value("3").help("How many copies"),
    Arg("limit").long_option().value_kind(kinds::U32),
    Arg("message").long_option().short_option('m').help("A note kept with the value"),
    Arg("verbose").long_option().short_option('v').value_kind(kinds::Flag).help("Say more"),
    Arg("quiet").long_option().short_option('q').action(Action::SetTrue).conflicts_with("verbose"),
    Arg("file")
        .long_option("from-file")
        .value_kind(kinds::Path)
        .value_name("PATH")
        .help("Read the value from PATH\ninstead of the command line"),
    Arg("tag").long_option().action(Action::Append).help("A tag; give it again for more"),
};
// These must equal ids in kPutArgs. The element type is spelled out because deduction from the
// literals would give `const char*`.
inline constexpr std::array<std::string_view, 2> kPutGroupMembers = {"key", "mode"};
inline constexpr std::array kPutGroups = {Group("Put").members(kPutGroupMembers)};
inline constexpr Command kPut =
    Command("put").args(kPutArgs).groups(kPutGroups).about("Store a value").alias("store");

// `words` takes everything after its first word, so `--loud` counts as a flag only before that:
// `say bob hello --loud` makes it a word. With no words at all, `say bob` still parses and `words`
// holds no values.
inline constexpr std::array kSayArgs = {
    Arg("speaker").required(),
    Arg("loud").long_option().value_kind(kinds::Flag),
    Arg("words").action(Action::Append).one_or_more().trailing().help("What to say"),
};
inline constexpr Command kSay = Command("say").args(kSayArgs).about("Say words");

// `files` isn't trailing, so `cat a b -n c` yields three files and sets `number`. `also` runs on
// until the next option, so a file placed after its values needs something like `-n` in between.
inline constexpr std::array kCatArgs = {
    Arg("files").value_kind(kinds::Path).required().one_or_more(),
    Arg("number").short_option('n').value_kind(kinds::Flag).help("Number the lines"),
    Arg("also").long_option().one_or_more().help("More files, up to the next option"),
    Arg("exec").long_option().trailing().help("A command and all its words"),
};
inline constexpr Command kCat = Command("cat").args(kCatArgs).about("Print files");

// Defaults are written as text even for numeric kinds: "1" here is read back as the number 1.
inline constexpr std::array kNeedArgs = {
    Arg("name").long_option().required().help("Who needs it"),
    Arg("level").long_option().value_kind(kinds::U32).default_value("1"),
};
inline constexpr Command kNeed = Command("need").args(kNeedArgs).about("Needs a name");

inline constexpr Command kSecret = Command("secret").about("Not listed").hidden();

// `id` declares no value kind and stays text, so `start 7 --period 60` yields the string "7" but
// the number 60.
inline constexpr std::array kStartArgs = {
    Arg("id").required(),
    Arg("period").long_option().value_kind(kinds::U64),
    Arg("fast").long_option().value_kind(kinds::Flag).default_value("false"),
};
// With no name passed to long_option(), the id's underscore becomes a hyphen: `--dry-run`. The
// flag belongs to `job` itself, so `job --dry-run halt` records it at that level and not under
// `stop`.
inline constexpr std::array kJobArgs = {
    Arg("dry_run").long_option().value_kind(kinds::Flag).help("Only show what would happen"),
};
inline constexpr std::array kJobCommands = {
    Command("start").args(kStartArgs).about("Start a job"),
    Command("stop").about("Stop a job").alias("halt"),
};
// Unlike the root, `job` also declares its subcommand required.
inline constexpr Command kJob = Command("job")
                                    .args(kJobArgs)
                                    .subcommands(kJobCommands)
                                    .subcommand_required()
                                    .help_on_empty()
                                    .about("Manage jobs");

// A command can be reached from kTool only if it is listed here, and it has to be defined above
// this line.
inline constexpr std::array kToolCommands = {kPut, kSay, kCat, kNeed, kSecret, kJob};
// With nothing after the program name, or with an empty vector, parsing yields
// HelpOnEmptyCommandLine and the help text. The name "tool" also stands in when the first element
// is empty or ends in a separator.
inline constexpr Command kTool = Command("tool")
                                     .subcommands(kToolCommands)
                                     .about("A tool to test the parser")
                                     .version("2.0.1")
                                     .help_on_empty();

}  // namespace test_grammar
