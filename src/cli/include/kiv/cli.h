// The kiv command line's front door: the parse entry and its records, their
// diagnostic text, and the rendering of a record back into a command line.
#pragma once

#include "kiv/cli/command_line.h"
#include "kiv/cli/commands.h"
#include "kiv/cli/diagnostic.h"
#include "kiv/cli/parse.h"
