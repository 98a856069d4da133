// Texts generated from a command tree for the people who use the program it
// describes: shell completion scripts and manual pages. The root's name is
// the program's name. The pages follow the tree exactly, so they cannot
// drift from what the parser accepts: hidden commands and hidden aliases
// appear nowhere, and every visible command, option and positional does.
// The scripts hold nothing of the tree but the program's name: they ask the
// program, which answers from its tree (see complete.h), so they never need
// to be written again when the tree changes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kiv/argparse/command.h"

namespace kiv::argparse {

// The completion scripts. Each runs the program by its name, found on the
// PATH, and needs it to answer completion requests (`completion_reply`).

// A file for bash's `complete -F`, with or without the bash-completion
// package: `source` it, or install it in bash-completion's completions
// directory under the program's name.
std::string bash_completion(const Command& root);

// A `#compdef` function file for zsh's completion system, named "_" and the
// program's name, found through $fpath.
std::string zsh_completion(const Command& root);

// A script for fish's completions or vendor_completions.d directory, as
// "NAME.fish".
std::string fish_completion(const Command& root);

struct ManPage {
  std::string file_name;  // "kiv.1", "kiv-live-start.1"
  std::string text;       // man(7) source
};

// A page in section 1 for the root and one for every visible command below
// it, the root first, each command before its subcommands. `date` goes into
// every page's title line, as "2025-01-31".
std::vector<ManPage> man_pages(const Command& root, std::string_view date);

}  // namespace kiv::argparse
