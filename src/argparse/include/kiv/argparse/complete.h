// Completion of a command line that is still being typed, from the tree
// itself: what may stand at the cursor, as the parser would read the words
// before it.
//
// The shell scripts that `generators.h` writes are small adapters: they run
// the program with the words of the line and an environment variable that
// names the shell, and the program answers with `completion_reply` instead of
// doing what the line says:
//
//   int main(int argc, char** argv) {
//     const std::vector<std::string_view> args(argv, argv + argc);
//     const std::string variable = kiv::argparse::completion_variable(kRoot);
//     if (const char* shell = std::getenv(variable.c_str())) {
//       if (const auto reply = kiv::argparse::completion_reply(kRoot, shell, args))
//         return kiv::argparse::write_standard_output(*reply);
//       return 2;  // a shell this parser writes no script for
//     }
//     ... kiv::argparse::parse(kRoot, args) ...
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/argparse/command.h"

namespace kiv::argparse {

enum class CandidateKind : std::uint8_t {
  Subcommand,  // a visible subcommand, or the built-in `help`
  Option,      // "-m" or "--message", the built-in -h, --help, -V, --version included
};

struct Candidate {
  std::string word;
  // The subcommand's about text or the option's help, as declared: it may
  // hold line breaks.
  std::string_view description;
  CandidateKind kind = CandidateKind::Subcommand;
};

// A value that may stand at the cursor. No argument of this parser declares
// the values it takes, so only the shell can offer any: file names for a path.
struct ExpectedValue {
  std::string name;  // the value name help shows: "PATH", "MESSAGE"
  bool path = false;
  // What the word at the cursor holds before the value: "--from-file=" or
  // "-f" for a value attached to its option; empty for a word of its own.
  std::string prefix;
};

struct Completion {
  // Those that begin with the word at the cursor, in the order help lists
  // them: the subcommands, then `help`; the options, each short word before
  // its long word, then -h, --help, -V and --version.
  std::vector<Candidate> candidates;
  std::optional<ExpectedValue> value;
};

// What may stand at `words[cursor]`, read up to the cursor (later words do
// not count). `words` holds the program name first, as `parse` takes it;
// `cursor` is at least 1, and equals words.size() for a new, empty word.
// Hidden commands and their options are never offered, and once a hidden
// command, an alias, a request for help or the version, or a word that no
// subcommand or positional takes stands before the cursor, nothing is: the
// completion knows only what help shows. Words that the parse would reject
// for their values, or for an option given twice, do not stop it.
Completion complete(const Command& root, std::span<const std::string_view> words,
                    std::size_t cursor);

// --- the protocol between the generated scripts and the program -------------

// "KIV_COMPLETE" for a root named "kiv": the root's name in upper case, every
// character other than an ASCII letter or digit written as '_' (and a '_'
// before a leading digit), then "_COMPLETE". A script sets it to the name of its shell, "bash",
// "zsh" or "fish", and passes the words of the line from the one after the program name up to the
// word at the cursor, that word last and cut at the cursor.
std::string completion_variable(const Command& root);

// The answer for the script of `shell` (the variable's value) to the request
// in `argv` (the program name, then the words as above). Absent when `shell`
// names no shell that this parser writes scripts for.
//
// The first line says what the shell does itself: "files", a tab and the
// prefix to put before each file name it completes; "value", a tab and the
// value name, for a value that only the user can type; or "none". One line
// per candidate follows: for bash the word; for fish the word, and a tab and
// the description when there is one; for zsh "c:" (a subcommand) or "o:" (an
// option), the word with ':' and '\' escaped by '\', ':' and the description.
// Control characters in words and descriptions are written as spaces.
std::optional<std::string> completion_reply(const Command& root, std::string_view shell,
                                            std::span<const std::string_view> argv);

}  // namespace kiv::argparse
