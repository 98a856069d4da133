// The generated completion scripts and manual pages as text: what they hold
// of the tree, and how they quote it. The shells and man tools run them in
// the tests that check_generated_files.sh and completion_test.py drive.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/argparse/generators.h"
#include "odd_grammar.h"
#include "test_grammar.h"

namespace {

using argparse::ManPage;

bool holds(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

const ManPage* page_named(const std::vector<ManPage>& pages, std::string_view name) {
  for (const ManPage& page : pages)
    if (page.file_name == name) return &page;
  return nullptr;
}

// Every hidden name of the odd grammar starts with "zz", and no visible text
// holds "zz": a hidden command, alias or option leaves no trace at all.
TEST(GeneratedFiles, HiddenCommandsAliasesAndTheirOptionsAppearNowhere) {
  std::vector<std::pair<std::string, std::string>> files = {
      {"bash", argparse::bash_completion(odd_grammar::kOdd)},
      {"zsh", argparse::zsh_completion(odd_grammar::kOdd)},
      {"fish", argparse::fish_completion(odd_grammar::kOdd)},
  };
  for (const ManPage& page : argparse::man_pages(odd_grammar::kOdd, "2025-01-31"))
    files.emplace_back(page.file_name, page.text);
  for (const auto& [name, text] : files) EXPECT_FALSE(holds(text, "zz")) << name;
}

TEST(GeneratedFiles, ShellScriptsHoldEveryVisibleCommandAndOption) {
  const std::vector<std::string_view> words = {
      "'put'",      "'say'", "'cat'",       "'need'",        "'job'",    "'start'",  "'stop'",
      "'--count'",  "'-m'",  "'--message'", "'--from-file'", "'-n'",     "'--exec'", "'--dry-run'",
      "'--period'", "'-V'",  "'--version'", "'-h'",          "'--help'",
  };
  for (const std::string& script : {argparse::bash_completion(test_grammar::kTool),
                                    argparse::zsh_completion(test_grammar::kTool)}) {
    for (std::string_view word : words) EXPECT_TRUE(holds(script, word)) << word;
    EXPECT_FALSE(holds(script, "'secret'"));
    EXPECT_FALSE(holds(script, "'store'"));
    EXPECT_FALSE(holds(script, "'halt'"));
  }
  const std::string fish = argparse::fish_completion(test_grammar::kTool);
  for (std::string_view line : {
           "-a '\\'put\\'' -d 'Store a value'",
           "-a '\\'start\\'' -d 'Start a job'",
           "-s 'm' -l 'message' -x -d 'A note kept with the value'",
           "-l 'from-file' -r -F -d 'Read the value from PATH instead of the command line'",
           "-s 'n' -d 'Number the lines'",
           "-l 'dry-run' -d 'Only show what would happen'",
       })
    EXPECT_TRUE(holds(fish, line)) << line;
  EXPECT_FALSE(holds(fish, "secret"));
  EXPECT_FALSE(holds(fish, "store'"));
  EXPECT_FALSE(holds(fish, "halt"));
}

TEST(GeneratedFiles, ShellScriptsQuoteEveryText) {
  const std::string bash = argparse::bash_completion(odd_grammar::kOdd);
  EXPECT_TRUE(holds(bash, "    subs=('get' 'group')\n    subnodes=(1 2)\n    helps=1\n"));
  EXPECT_TRUE(holds(bash, "\ncomplete -F _odd 'odd'\n"));

  // Descriptions on one line, each ' closing, escaped and reopening the quote.
  const std::string zsh = argparse::zsh_completion(odd_grammar::kOdd);
  EXPECT_TRUE(holds(zsh, "#compdef odd\n"));
  EXPECT_TRUE(holds(zsh, "subabout=('Get: a value (it'\\''s \"quoted\")' '.Group of commands')"));
  EXPECT_TRUE(holds(zsh,
                    "opthelp=('.starts with a dot '\\''starts with a quote back\\slash: café "
                    "→ ok' "));
  EXPECT_TRUE(holds(zsh, "optvalue=('FILE' 'FILE' 'LEVEL' '' '')"));

  // fish escapes \ and ' inside single quotes.
  const std::string fish = argparse::fish_completion(odd_grammar::kOdd);
  EXPECT_TRUE(holds(fish, "-a '\\'get\\'' -d 'Get: a value (it\\'s \"quoted\")'\n"));
  EXPECT_TRUE(holds(fish,
                    "-s 'f' -l 'from-file' -r -F -d '.starts with a dot \\'starts with a "
                    "quote back\\\\slash: café → ok'\n"));
  EXPECT_TRUE(holds(fish, "-a '\\'deep\\'' -d 'Deepest: one\\\\two'\n"));
}

TEST(ManPages, OneForTheRootAndEveryVisibleCommand) {
  std::vector<std::string> names;
  for (const ManPage& page : argparse::man_pages(test_grammar::kTool, "2025-01-31"))
    names.push_back(page.file_name);
  EXPECT_EQ(names, (std::vector<std::string>{"tool.1", "tool-put.1", "tool-say.1", "tool-cat.1",
                                             "tool-need.1", "tool-job.1", "tool-job-start.1",
                                             "tool-job-stop.1"}));
}

// Roff-special text escaped: a leading '.' or '\'', backslashes, '-' in what
// is typed; non-ASCII text stays UTF-8; multi-line help keeps its breaks.
TEST(ManPages, CommandPage) {
  const std::vector<ManPage> pages = argparse::man_pages(odd_grammar::kOdd, "2025-01-31");
  const ManPage* get = page_named(pages, "odd-get.1");
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(get->text,
            ".TH \"ODD-GET\" 1 \"2025-01-31\" \"odd 0.1\" \"User Commands\"\n"
            ".nh\n"
            ".SH NAME\n"
            "odd\\-get \\- Get: a value (it's \"quoted\")\n"
            ".SH SYNOPSIS\n"
            "\\fBodd get\\fR [OPTIONS] <KEY>\n"
            ".SH DESCRIPTION\n"
            "Get: a value (it's \"quoted\")\n"
            ".SH ARGUMENTS\n"
            ".TP\n"
            "\\fIKEY\\fR\n"
            "The key; it's a \"word\" with $HOME and `cmd`\n"
            ".SH OPTIONS\n"
            ".TP\n"
            "\\fB\\-f\\fR, \\fB\\-\\-from\\-file\\fR \\fIFILE\\fR\n"
            "\\&.starts with a dot\n"
            ".br\n"
            "\\&'starts with a quote\n"
            ".br\n"
            "back\\eslash: café → ok\n"
            ".TP\n"
            "\\fB\\-\\-level\\fR \\fILEVEL\\fR\n"
            "\\-1 is no level; \\-\\-level=0 is\n"
            ".br\n"
            "Default: \\fB3\\fR\n"
            ".TP\n"
            "\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"
            "Print help\n"
            ".SH SEE ALSO\n"
            "\\fBodd\\fR(1)\n");
}

TEST(ManPages, RootPageListsTheCommandsAndTheVersion) {
  const std::vector<ManPage> pages = argparse::man_pages(odd_grammar::kOdd, "2025-01-31");
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages.front().file_name, "odd.1");
  EXPECT_EQ(pages.front().text,
            ".TH \"ODD\" 1 \"2025-01-31\" \"odd 0.1\" \"User Commands\"\n"
            ".nh\n"
            ".SH NAME\n"
            "odd \\- An odd program: 'quotes', \\ebackslashes\\e and ünïcode\n"
            ".SH SYNOPSIS\n"
            "\\fBodd\\fR [COMMAND]\n"
            ".SH DESCRIPTION\n"
            "An odd program: 'quotes', \\ebackslashes\\e and ünïcode\n"
            ".SH OPTIONS\n"
            ".TP\n"
            "\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"
            "Print help\n"
            ".TP\n"
            "\\fB\\-V\\fR, \\fB\\-\\-version\\fR\n"
            "Print version\n"
            ".SH COMMANDS\n"
            ".TP\n"
            "\\fBget\\fR\n"
            "Get: a value (it's \"quoted\")\n"
            ".TP\n"
            "\\fBgroup\\fR\n"
            "\\&.Group of commands\n"
            ".TP\n"
            "\\fBhelp\\fR [\\fICOMMAND\\fR]...\n"
            "Print this message or the help of the given subcommand(s)\n"
            ".SH VERSION\n"
            "0.1\n"
            ".SH SEE ALSO\n"
            "\\fBodd\\-get\\fR(1),\n"
            "\\fBodd\\-group\\fR(1)\n");
}

// Long lines break at spaces, and a line that would begin with '.' is
// guarded like one that begins so in the text.
TEST(ManPages, LongTextBreaksAtSpaces) {
  static constexpr std::array kArgs = {argparse::Arg("x").long_option().help(
      "word word word word word word word word word word word word word word word word "
      ".dot")};
  static constexpr argparse::Command kRoot = argparse::Command("p").args(kArgs);
  const std::string text = argparse::man_pages(kRoot, "2025-01-31").front().text;
  EXPECT_TRUE(holds(text,
                    "\\fB\\-\\-x\\fR \\fIX\\fR\n"
                    "word word word word word word word word word word word word word word "
                    "word word\n\\&.dot\n"))
      << text;
}

}  // namespace
