// How an argument is written in usage lines, help and error messages.
// Only help and error paths build these strings. Internal.
#pragma once

#include <string>

#include "kiv/argparse/arg.h"

namespace kiv::argparse::detail {

// The explicit value name, or the id in upper case ("session_id" -> "SESSION_ID").
std::string value_name(const Arg& arg);
// "<PERIOD>", or "<FILES>..." for an argument that takes many values.
std::string value_placeholder(const Arg& arg);
// An option as usage and errors show it: "--all", "--period <PERIOD>",
// "-m <MESSAGE>" when it has only a short name.
std::string option_usage(const Arg& arg);
// A positional as usage shows it: "<ID>" when it must be given, "[MODE]"
// otherwise, with "..." when it takes many values.
std::string positional_usage(const Arg& arg);
// The argument as error messages name it: option_usage for options,
// "<ID>" (or "<FILES>...") for positionals.
std::string arg_display(const Arg& arg);

}  // namespace kiv::argparse::detail
