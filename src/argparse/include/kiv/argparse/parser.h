// Matching an argument vector against a command tree, and the help and usage
// texts rendered from the tree.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "kiv/argparse/command.h"
#include "kiv/argparse/matches.h"
#include "kiv/argparse/result.h"

namespace kiv::argparse {

// Matches `argv` (program name first, not matched) against `root`. Every
// outcome other than matches is a returned ParseError: help and version
// requests, the empty-command-line outcome, and every input error. The
// matches refer to the texts of `argv`.
Result<Matches> parse(const Command& root, std::span<const std::string_view> argv);

// The name usage lines show for the root: the last path component of the
// program name, or the root's own name when `argv` is empty.
std::string_view program_name(const Command& root, std::span<const std::string_view> argv);

// `command_path` is what usage shows before the command's arguments, such as
// "kiv" for the root or "kiv live" for a subcommand.
std::string usage_line(const Command& command, std::string_view command_path);
std::string help_text(const Command& command, std::string_view command_path);

}  // namespace kiv::argparse
