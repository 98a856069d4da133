// Completion from the tree: what may stand at the cursor of the test
// grammars' lines, and the replies the generated scripts read.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiv/argparse/complete.h"
#include "kiv/harness.h"
#include "odd_grammar.h"
#include "test_grammar.h"

namespace {

using kiv::argparse::Candidate;
using kiv::argparse::CandidateKind;
using kiv::argparse::Completion;
using kiv::harness::check_eq;

// "put say help", then the value: "<MESSAGE>", "--from-file=<PATH> files".
std::string describe(const Completion& completion) {
  std::string out;
  for (const Candidate& candidate : completion.candidates) {
    if (!out.empty()) out += ' ';
    out += candidate.word;
  }
  if (completion.value) {
    if (!out.empty()) out += ' ';
    out += completion.value->prefix + "<" + completion.value->name + ">";
    if (completion.value->path) out += " files";
  }
  return out;
}

struct Line {
  std::string_view name;
  std::vector<std::string_view> words;
  std::size_t cursor;
  std::string_view expected;
};

const std::vector<Line> lines = {
    // Subcommands and `help` by prefix; never a hidden command or an alias,
    // and nothing once one of them is typed.
    {"subcommands", {"tool"}, 1, "put say cat need job help"},
    {"subcommands_by_prefix", {"tool", "s"}, 1, "say"},
    {"alias", {"tool", "store", "-"}, 2, ""},
    {"nested_alias", {"tool", "job", "halt", "-"}, 3, ""},
    {"hidden_below", {"odd", "group", ""}, 2, "deep help"},
    {"hidden_command", {"odd", "zzhidden", "--"}, 2, ""},
    {"unknown_word", {"tool", "nope", ""}, 2, ""},
    {"no_positional_left", {"tool", "put", "k", "slow", "x", ""}, 5, ""},
    // The names after the built-in `help`.
    {"help_names", {"tool", "help", "job", ""}, 3, "start stop help"},
    {"help_names_end", {"tool", "help", "job", "start", ""}, 4, ""},
    {"help_alias", {"odd", "help", "zzgroup", ""}, 3, ""},
    // Options, the built-in ones last; -V only where a version is set.
    {"root_options", {"tool", "-"}, 1, "-h --help -V --version"},
    {"options_by_prefix", {"tool", "put", "k", "--c"}, 3, "--count"},
    {"options_before_subcommand", {"tool", "job", "-"}, 2, "--dry-run -h --help"},
    {"subcommand_after_option", {"tool", "job", "--dry-run", ""}, 3, "start stop help"},
    // Values: in the next word, attached with '=' or in a cluster, paths
    // as file names.
    {"value_in_next_word", {"tool", "put", "k", "-m", ""}, 4, "<MESSAGE>"},
    {"value_even_with_hyphen", {"tool", "put", "k", "--from-file", "-"}, 4, "<PATH> files"},
    {"cluster_ending_in_option", {"tool", "put", "k", "-vm", ""}, 4, "<MESSAGE>"},
    {"value_in_cluster", {"tool", "put", "k", "-vmhel"}, 3, "-vm<MESSAGE>"},
    {"value_after_short_equals", {"tool", "put", "k", "-m="}, 3, "-m=<MESSAGE>"},
    {"cluster_with_unknown_letter", {"tool", "put", "k", "-xm"}, 3, ""},
    {"path_attached", {"odd", "get", "k", "-fno"}, 3, "-f<FILE> files"},
    {"value_after_equals", {"tool", "put", "k", "--from-file=no"}, 3, "--from-file=<PATH> files"},
    {"flag_takes_no_value", {"tool", "put", "k", "--verbose="}, 3, ""},
    {"positional_value", {"tool", "put", ""}, 2, "<KEY>"},
    {"path_positional", {"tool", "cat", ""}, 2, "<FILES> files"},
    // Many values: up to the next option, or every later word.
    {"values_go_on", {"tool", "cat", "a", "--also", "x", ""}, 5, "<ALSO>"},
    {"option_after_values", {"tool", "cat", "a", "--also", "x", "--e"}, 5, "--exec"},
    {"trailing_option", {"tool", "cat", "a", "--exec", "x", "-"}, 5, "<EXEC>"},
    {"before_trailing_list", {"tool", "say", "bob", "-"}, 3, "--loud -h --help"},
    {"in_trailing_list", {"tool", "say", "bob", "hi", "-"}, 4, "<WORDS>"},
    {"after_separator", {"tool", "put", "--", "-"}, 3, "<KEY>"},
    {"after_separator_nothing_left", {"tool", "--", ""}, 2, ""},
    // What the parse rejects before the cursor passes; requests end the line.
    {"unknown_option_passes", {"tool", "put", "--nope", "-q", "k", ""}, 5, "<MODE>"},
    {"missing_value_passes", {"tool", "put", "-m", "--count", "5", "k", ""}, 6, "<MODE>"},
    {"bad_value_passes", {"tool", "put", "k", "--count", "x", "--l"}, 5, "--limit"},
    {"repeated_flag_passes", {"tool", "put", "-v", "-v", "-q", "k", "--t"}, 6, "--tag"},
    {"help_request", {"tool", "put", "-vh", "-"}, 3, ""},
    {"version_request", {"tool", "--version", ""}, 2, ""},
    // The cursor: later words do not count; 0 is the program name.
    {"later_words_ignored", {"tool", "put", "k", "--fr", "x", "-q"}, 3, "--from-file"},
    {"new_word_past_the_end", {"tool", "job"}, 2, "start stop help"},
    {"program_name", {"tool", "job"}, 0, ""},
};

const kiv::harness::Registered completions =
    kiv::harness::table("complete::line", lines, [](const Line& line) {
      KIV_CONTEXT(line.words);
      const kiv::argparse::Command& root =
          line.words.front() == "odd" ? odd_grammar::kOdd : test_grammar::kTool;
      check_eq(describe(kiv::argparse::complete(root, line.words, line.cursor)), line.expected);
    });

const kiv::harness::Registered descriptions =
    kiv::harness::test("complete::candidates_carry_their_about_or_help_text", [] {
      const std::vector<std::string_view> words = {"tool", "put", "k", "-"};
      const Completion options = kiv::argparse::complete(test_grammar::kTool, words, 3);
      KIV_REQUIRE(options.candidates.size() >= 4);
      check_eq(options.candidates[2].word, "-m");
      check_eq(options.candidates[2].description, "A note kept with the value");
      check_eq(options.candidates[2].kind, CandidateKind::Option);
      check_eq(options.candidates.back().description, "Print help");

      const std::vector<std::string_view> root = {"tool", ""};
      const Completion commands = kiv::argparse::complete(test_grammar::kTool, root, 1);
      KIV_REQUIRE(commands.candidates.size() == 6);
      check_eq(commands.candidates.front().description, "Store a value");
      check_eq(commands.candidates.front().kind, CandidateKind::Subcommand);
      check_eq(commands.candidates.back().description,
               "Print this message or the help of the given subcommand(s)");
    });

// A line of many words that the parse rejects, between the values of a
// many-valued positional: completing it costs a walk over its words.
const kiv::harness::Registered long_line =
    kiv::harness::test("complete::long_line_of_rejected_words", [] {
      std::vector<std::string_view> words = {"tool", "cat"};
      for (std::size_t i = 0; i < 50'000; ++i) {
        words.push_back("file");
        words.push_back("-n");
        words.push_back("--nope");
      }
      words.push_back("--a");
      check_eq(describe(kiv::argparse::complete(test_grammar::kTool, words, words.size() - 1)),
               "--also");
    });

// The reply, or "(no reply)".
std::string reply(const kiv::argparse::Command& root, std::string_view shell,
                  std::vector<std::string_view> argv) {
  return kiv::argparse::completion_reply(root, shell, argv).value_or("(no reply)");
}

// The first line says what the shell does itself; then one line a candidate,
// texts on one line, zsh's words escaped for _describe.
const kiv::harness::Registered replies = kiv::harness::test("complete::reply_of_each_shell", [] {
  check_eq(reply(odd_grammar::kOdd, "bash", {"odd", "g"}), "none\nget\ngroup\n");
  check_eq(reply(odd_grammar::kOdd, "fish", {"odd", "g"}),
           "none\nget\tGet: a value (it's \"quoted\")\ngroup\t.Group of commands\n");
  check_eq(reply(odd_grammar::kOdd, "zsh", {"odd", "get", "k", "--f"}),
           "none\no:--from-file:.starts with a dot 'starts with a quote back\\slash: café → "
           "ok\n");
  check_eq(reply(odd_grammar::kOdd, "fish", {"odd", "get", "k", "--level", ""}), "value\tLEVEL\n");
  check_eq(reply(odd_grammar::kOdd, "bash", {"odd", "get", "k", "--from-file=x"}),
           "files\t--from-file=\n");
  // With the program name alone, the word at the cursor is a new one.
  check_eq(reply(odd_grammar::kOdd, "bash", {"odd"}), "none\nget\ngroup\nhelp\n");

  static constexpr std::array kSubs = {kiv::argparse::Command("a:b\\c").about("x\ty")};
  static constexpr kiv::argparse::Command kRoot = kiv::argparse::Command("p").subcommands(kSubs);
  check_eq(reply(kRoot, "zsh", {"p", "a"}), "none\nc:a\\:b\\\\c:x y\n");

  for (std::string_view shell : {"", "tcsh", "Bash"}) {
    KIV_CONTEXT(shell);
    check_eq(reply(odd_grammar::kOdd, shell, {"odd", ""}), "(no reply)");
  }
});

// Whatever the words hold, the reply holds only texts of the tree.
const kiv::harness::Registered hostile_words =
    kiv::harness::test("complete::reply_never_repeats_the_words", [] {
      check_eq(reply(test_grammar::kTool, "fish",
                     {"tool", "cat", "\x1b]0;x\x07\n'$(id)'", "--also", "a\nb", "\xff\n*"}),
               "value\tALSO\n");
      check_eq(reply(test_grammar::kTool, "bash", {"tool", "put", "k", "--from-file=$(id)\n"}),
               "files\t--from-file=\n");
    });

const kiv::harness::Registered variable =
    kiv::harness::test("complete::variable_named_after_the_program", [] {
      const std::vector<std::pair<std::string_view, std::string_view>> names = {
          {"kiv", "KIV_COMPLETE"},
          {"my-tool.v2", "MY_TOOL_V2_COMPLETE"},
          {"7z", "_7Z_COMPLETE"},
      };
      for (const auto& [program, expected] : names) {
        KIV_CONTEXT(program);
        check_eq(kiv::argparse::completion_variable(kiv::argparse::Command(program)), expected);
      }
    });

}  // namespace
