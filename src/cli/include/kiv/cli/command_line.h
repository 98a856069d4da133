// A record rendered back into the command line that parses to it: the
// tool's own processes start the hidden wrappers this way.
#pragma once

#include <string>
#include <vector>

#include "kiv/cli/commands.h"

namespace kiv::cli {

// The argument vector, program name "kiv" first, for which the parse entry
// returns `command` again.
std::vector<std::string> command_line(const Commands& command);

}  // namespace kiv::cli
