// The built-in `help` subcommand that every command with subcommands has.
// Internal: matching resolves it by name and help renders it.
#pragma once

#include <array>
#include <string_view>

#include "kiv/argparse/arg.h"
#include "kiv/argparse/command.h"

namespace kiv::argparse::detail {

inline constexpr std::array<Arg, 1> kHelpCommandArgs = {
    Arg("subcommand").value_name("COMMAND").one_or_more().help("Print help for the subcommand(s)")};

// Compared by address: it has no -h/--help of its own.
inline constexpr Command kHelpCommand =
    Command("help")
        .about("Print this message or the help of the given subcommand(s)")
        .args(kHelpCommandArgs);

inline constexpr std::string_view kHelpFlagHelp = "Print help";
inline constexpr std::string_view kVersionFlagHelp = "Print version";

}  // namespace kiv::argparse::detail
