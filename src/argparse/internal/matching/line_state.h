// Where the words before the cursor leave a command line that is still being
// typed, read by the matcher that parses: completion's view of the line.
// Internal to argparse.
#pragma once

#include <span>
#include <string_view>

#include "kiv/argparse/arg.h"
#include "kiv/argparse/command.h"

namespace kiv::argparse::detail {

struct LineState {
  // The command the words lead to; null when no word can follow: after a
  // request for help or the version, or a word that no subcommand or
  // positional takes (completion knows no hidden command and no alias).
  const Command* command = nullptr;
  // After the built-in `help` subcommand: the command its names lead to. The
  // next word names one of its subcommands.
  const Command* help_target = nullptr;
  // The argument the next word is a value of, whatever it holds: an option
  // still missing its value, or a trailing list under way.
  const Arg* value_of = nullptr;
  // A many-valued option whose values may go on, up to the next option.
  const Arg* values_go_on = nullptr;
  // The positional that a plain next word fills, if any.
  const Arg* positional = nullptr;
  bool options_ended = false;  // after "--"
};

// Reads `words` (program name first, not matched) as `parse` reads them,
// except that it judges no value, accepts an option given again and passes
// over an option word in error (unknown, or without its value), for the
// words after it may still complete; nothing it does grows faster than the
// words.
LineState read_line(const Command& root, std::span<const std::string_view> words);

}  // namespace kiv::argparse::detail
