// The generated completion scripts and manual pages as text: what they hold
// of the tree, and how they quote it. The shells and man tools run them in
// the tests that check_generated_files.sh and completion_test.py drive.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiv/argparse/generators.h"
#include "kiv/harness.h"
#include "odd_grammar.h"
#include "test_grammar.h"

namespace {

using kiv::argparse::ManPage;
using kiv::harness::check_contains;
using kiv::harness::check_eq;

// Where `part` is in `text`: npos, shown as such, when it is absent.
std::size_t position_of(const std::string& text, std::string_view part) {
  // Finds the first match only, which is enough for a comparison with npos: one occurrence
  // anywhere fails it.
  return text.find(part);
}

// The result points into `pages`, so the vector must outlive it and stay unchanged; a temporary
// vector would leave it dangling. The first page of that name wins, and null means there is none.
const ManPage* page_named(const std::vector<ManPage>& pages, std::string_view name) {
  for (const ManPage& page : pages)
    if (page.file_name == name) return &page;
  return nullptr;
}

// Every hidden name of the odd grammar starts with "zz", and no visible text
// holds "zz": a hidden command, alias or option leaves no trace at all.
const kiv::harness::Registered hidden_appear_nowhere = kiv::harness::test(
    "generated_files::hidden_commands_aliases_and_their_options_appear_nowhere", [] {
      std::vector<std::pair<std::string, std::string>> files = {
          {"bash", kiv::argparse::bash_completion(odd_grammar::kOdd)},
          {"zsh", kiv::argparse::zsh_completion(odd_grammar::kOdd)},
          {"fish", kiv::argparse::fish_completion(odd_grammar::kOdd)},
      };
      // The pairs hold strings of their own, so they stay valid after the temporary vector of
      // pages is gone at the end of this loop.
      for (const ManPage& page : kiv::argparse::man_pages(odd_grammar::kOdd, "2025-01-31"))
        files.emplace_back(page.file_name, page.text);
      for (const auto& [name, text] : files) {
        // A failed check alone would give only an offset; the context says which script or page it
        // belongs to.
        KIV_CONTEXT(name);
        check_eq(position_of(text, "zz"), std::string::npos);
      }
    });

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// The scripts ask the program: they hold nothing of the tree but its name,
// so two programs' scripts differ only there.
const kiv::harness::Registered shell_scripts_hold_only_the_name =
    kiv::harness::test("generated_files::shell_scripts_hold_only_the_program_name", [] {
      using kiv::argparse::Command;
      const std::vector<std::pair<std::string_view, std::string (*)(const Command&)>> shells = {
          {"bash", kiv::argparse::bash_completion},
          {"zsh", kiv::argparse::zsh_completion},
          {"fish", kiv::argparse::fish_completion},
      };
      for (const auto& [shell, script] : shells) {
        KIV_CONTEXT(shell);
        const std::string odd = script(odd_grammar::kOdd);
        check_contains(odd, "ODD_COMPLETE=" + std::string(shell) + " command 'odd' ");
        check_eq(replaced(replaced(odd, "odd", "tool"), "ODD", "TOOL"),
                 script(test_grammar::kTool));
      }
      check_contains(kiv::argparse::bash_completion(odd_grammar::kOdd),
                     "\ncomplete -F _odd 'odd'\n");
      check_contains(kiv::argparse::zsh_completion(odd_grammar::kOdd), "\n  compdef _odd 'odd'\n");
      check_contains(kiv::argparse::fish_completion(odd_grammar::kOdd),
                     "\ncomplete -c 'odd' -f -a '(__odd_complete)'\n");
    });

// A name that needs quoting is one word in each script, and its functions'
// and variable's names are identifiers.
const kiv::harness::Registered shell_scripts_quote =
    kiv::harness::test("generated_files::shell_scripts_quote_the_program_name", [] {
      static constexpr kiv::argparse::Command kRoot("it's");
      const std::string bash = kiv::argparse::bash_completion(kRoot);
      check_contains(bash, "IT_S_COMPLETE=bash command 'it'\\''s' ");
      check_contains(bash, "\ncomplete -F _it_s 'it'\\''s'\n");
      const std::string zsh = kiv::argparse::zsh_completion(kRoot);
      check_contains(zsh, "IT_S_COMPLETE=zsh command 'it'\\''s' ");
      check_contains(zsh, "\n  compdef _it_s 'it'\\''s'\n");
      const std::string fish = kiv::argparse::fish_completion(kRoot);
      check_contains(fish, "IT_S_COMPLETE=fish command 'it\\'s' ");
      check_contains(fish, "\ncomplete -c 'it\\'s' -f -a '(__it_s_complete)'\n");
    });

const kiv::harness::Registered one_page_each =
    kiv::harness::test("man_pages::one_for_the_root_and_every_visible_command", [] {
      std::vector<std::string> names;
      for (const ManPage& page : kiv::argparse::man_pages(test_grammar::kTool, "2025-01-31"))
        names.push_back(page.file_name);
      // Comparing the whole vector fixes the order and the number of pages as well: a page for a
      // hidden command, or for the built-in help command, would fail here. A file name joins the
      // path of commands with hyphens, as in tool-job-start.1.
      check_eq(names, std::vector<std::string>{"tool.1", "tool-put.1", "tool-say.1", "tool-cat.1",
                                               "tool-need.1", "tool-job.1", "tool-job-start.1",
                                               "tool-job-stop.1"});
    });

// Roff-special text escaped: a leading '.' or '\'', backslashes, '-' in what
// is typed; non-ASCII text stays UTF-8; multi-line help keeps its breaks.
const kiv::harness::Registered command_page = kiv::harness::test("man_pages::command_page", [] {
  // The date is an argument, so the expected text does not depend on the day the test runs.
  const std::vector<ManPage> pages = kiv::argparse::man_pages(odd_grammar::kOdd, "2025-01-31");
  const ManPage* get = page_named(pages, "odd-get.1");
  // page_named returns null for a missing page, and the next check reads through the pointer.
  KIV_REQUIRE(get != nullptr);
  // In the page itself each doubled backslash is single. \& has no width and keeps a leading '.'
  // or '\'' from being read as a request, \e prints a backslash, and .br keeps a line break that
  // roff would otherwise fill. The apostrophe in "it's" needs no guard, as it does not begin a
  // line.
  check_eq(get->text,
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
});

const kiv::harness::Registered root_page =
    kiv::harness::test("man_pages::root_page_lists_the_commands_and_the_version", [] {
      const std::vector<ManPage> pages = kiv::argparse::man_pages(odd_grammar::kOdd, "2025-01-31");
      KIV_REQUIRE(!pages.empty());
      // The root's page comes first, ahead of those of its commands.
      check_eq(pages.front().file_name, "odd.1");
      // The synopsis has no [OPTIONS], although -h and -V are listed below it: the built-in flags
      // alone do not add it. The help command is described here but missing from SEE ALSO, as it
      // has no page to refer to. Every reference there but the last ends in a comma.
      check_eq(pages.front().text,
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
    });

// Long lines break at spaces, and a line that would begin with '.' is
// guarded like one that begins so in the text.
const kiv::harness::Registered long_text =
    kiv::harness::test("man_pages::long_text_breaks_at_spaces", [] {
      // In the help text .dot stands in the middle of a line. The words before it are just long
      // enough for the break to fall in front of it, so shortening them would leave the guard
      // untested.
      static constexpr std::array kArgs = {kiv::argparse::Arg("x").long_option().help(
          "word word word word word word word word word word word word word word word word "
          ".dot")};
      static constexpr kiv::argparse::Command kRoot = kiv::argparse::Command("p").args(kArgs);
      // A copy, since the vector of pages is a temporary that ends with this statement; a
      // reference would dangle.
      const std::string text = kiv::argparse::man_pages(kRoot, "2025-01-31").front().text;
      // The guard has to be added after the line is broken: done before, .dot would begin a line
      // unguarded and roff would drop it as an unknown request. The space at the break disappears.
      check_contains(text,
                     "\\fB\\-\\-x\\fR \\fIX\\fR\n"
                     "word word word word word word word word word word word word word word "
                     "word word\n\\&.dot\n");
    });

}  // namespace
