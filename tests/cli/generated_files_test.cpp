// kiv's completions and manual pages against its command tree: every visible
// command and option is offered and in the pages, and no hidden command,
// alias or option of hidden commands only is anywhere.
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiv/argparse/arg.h"
#include "kiv/argparse/command.h"
#include "kiv/argparse/complete.h"
#include "kiv/argparse/generators.h"
#include "kiv/cli.h"
#include "kiv/harness.h"

namespace {

struct TreeWords {
  std::vector<std::string> command_paths;     // "kiv live start", visible ones
  std::set<std::string> option_words;         // "-m", "--message" of visible commands
  std::set<std::string> hidden_names;         // hidden commands and every alias
  std::set<std::string> hidden_option_words;  // of hidden commands only
};

std::vector<std::string> option_words(const kiv::argparse::Command& command) {
  std::vector<std::string> words;
  for (const kiv::argparse::Arg& arg : command.arg_list()) {
    if (arg.short_name() != '\0') words.push_back({'-', arg.short_name()});
    if (arg.has_long_name()) words.push_back(kiv::argparse::long_option_word(arg));
  }
  return words;
}

void collect(const kiv::argparse::Command& command, const std::string& path, bool hidden,
             TreeWords& out) {
  for (const std::string& word : option_words(command))
    (hidden ? out.hidden_option_words : out.option_words).insert(word);
  if (!hidden) out.command_paths.push_back(path);
  for (const kiv::argparse::Command& sub : command.subcommand_list()) {
    const bool sub_hidden = hidden || sub.is_hidden();
    if (sub_hidden) out.hidden_names.insert(std::string(sub.name()));
    for (std::string_view alias : sub.aliases()) out.hidden_names.insert(std::string(alias));
    collect(sub, path + " " + std::string(sub.name()), sub_hidden, out);
  }
}

TreeWords kiv_words() {
  TreeWords words;
  const kiv::argparse::Command tree = kiv::cli::Cli::command_tree();
  collect(tree, std::string(tree.name()), false, words);
  // A name hidden at one level may be visible at another (`signoff`, hidden
  // at the top, is a `live` subcommand); which level offers it is for the
  // tests that run the shells.
  for (const std::string& word : words.option_words) words.hidden_option_words.erase(word);
  for (const std::string& path : words.command_paths)
    words.hidden_names.erase(path.substr(path.rfind(' ') + 1));
  return words;
}

std::string last_name(const std::string& path) {
  return path.substr(path.rfind(' ') + 1);
}

bool holds(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The files are long: a failure names the part alone, and which file.
void check_holds(const std::string& text, const std::string& part) {
  if (!holds(text, part)) kiv::harness::add_failure("missing: " + part);
}
void check_lacks(const std::string& text, const std::string& part) {
  if (holds(text, part)) kiv::harness::add_failure("present, but must not be: " + part);
}

// How roff pages write what users type: hyphens as \-.
std::string roff(std::string_view word) {
  std::string out;
  for (const char c : word) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

const kiv::harness::Registered hidden_names =
    kiv::harness::test("generated_files::the_tree_has_hidden_names_to_leave_out", [] {
      const TreeWords words = kiv_words();
      kiv::harness::check_eq(words.command_paths.size(), 34u);  // kiv, 18 listed, live's 15
      for (const char* name : {"stash", "deliver", "ask", "_psyche-wrapper", "hook-check"}) {
        KIV_CONTEXT(name);
        kiv::harness::check_eq(words.hidden_names.count(name), 1u);
      }
      kiv::harness::check_eq(words.hidden_option_words.count("--forward-to-self"), 1u);
    });

// The words `complete` offers at the cursor after `words` ("kiv", "live", ...).
std::set<std::string> offered(const std::vector<std::string>& words, std::string_view typed) {
  std::vector<std::string_view> line(words.begin(), words.end());
  line.push_back(typed);
  std::set<std::string> out;
  const kiv::argparse::Command tree = kiv::cli::Cli::command_tree();
  for (const kiv::argparse::Candidate& c :
       kiv::argparse::complete(tree, line, words.size()).candidates)
    out.insert(c.word);
  return out;
}

// At each visible command, exactly its visible subcommands and `help`, and
// its options with -h and --help (-V and --version at the top); after a
// hidden command or an alias, nothing.
void check_offers(const kiv::argparse::Command& command, const std::vector<std::string>& words) {
  std::set<std::string> subcommands;
  std::set<std::string> options = {"-h", "--help"};
  if (command.has_version()) options.insert({"-V", "--version"});
  for (const std::string& word : option_words(command)) options.insert(word);
  if (command.has_subcommands()) subcommands.insert("help");
  for (const kiv::argparse::Command& sub : command.subcommand_list()) {
    std::vector<std::string> below = words;
    below.push_back(std::string(sub.name()));
    if (sub.is_hidden()) {
      KIV_CONTEXT(below.back());
      kiv::harness::check_eq(offered(below, "-"), std::set<std::string>{});
    } else {
      subcommands.insert(below.back());
      check_offers(sub, below);
    }
    for (std::string_view alias : sub.aliases()) {
      KIV_CONTEXT(alias);
      below.back() = alias;
      kiv::harness::check_eq(offered(below, "-"), std::set<std::string>{});
    }
  }
  KIV_CONTEXT(words.back());
  kiv::harness::check_eq(offered(words, ""), subcommands);
  kiv::harness::check_eq(offered(words, "-"), options);
}

// The scripts offer what kiv answers them: the completion of its tree.
const kiv::harness::Registered shell_scripts =
    kiv::harness::test("generated_files::shell_scripts_offer_exactly_the_visible_tree", [] {
      const kiv::argparse::Command tree = kiv::cli::Cli::command_tree();
      check_offers(tree, {std::string(tree.name())});
    });

const kiv::harness::Registered man_pages =
    kiv::harness::test("generated_files::man_pages_describe_exactly_the_visible_tree", [] {
      const TreeWords words = kiv_words();
      const kiv::argparse::Command tree = kiv::cli::Cli::command_tree();
      const std::vector<kiv::argparse::ManPage> pages =
          kiv::argparse::man_pages(tree, "2025-01-31");
      std::vector<std::string> expected_names;
      for (std::string path : words.command_paths) {
        for (char& c : path)
          if (c == ' ') c = '-';
        expected_names.push_back(path + ".1");
      }
      std::vector<std::string> names;
      std::string all;
      for (const kiv::argparse::ManPage& page : pages) {
        names.push_back(page.file_name);
        all += page.text;
      }
      kiv::harness::check_eq(names, expected_names);
      for (const std::string& path : words.command_paths) {
        if (path != "kiv") check_holds(all, "\\fB" + roff(last_name(path)) + "\\fR\n");
      }
      for (const std::string& word : words.option_words)
        check_holds(all, "\\fB" + roff(word) + "\\fR");
      for (const std::string& name : words.hidden_names)
        check_lacks(all, "\\fB" + roff(name) + "\\fR");
      for (const std::string& word : words.hidden_option_words) {
        check_lacks(all, "\\fB" + roff(word) + "\\fR");
      }
    });

}  // namespace
