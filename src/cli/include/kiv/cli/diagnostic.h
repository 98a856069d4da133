// The one-line diagnostic text form that failure messages show:
// `Live { command: Start { id: "waffle", period: None, pulse_psyche: false } }`.
#pragma once

#include <string>

#include "kiv/argparse/parse_error.h"
#include "kiv/cli/commands.h"
#include "kiv/cli/live_commands.h"

namespace kiv::cli {

std::string diagnostic(const Commands& command);
std::string diagnostic(const LiveCommands& command);
// `ParseError { kind: BadValue, message: "..." }`
std::string diagnostic(const kiv::argparse::ParseError& error);

}  // namespace kiv::cli
