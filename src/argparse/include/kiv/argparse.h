// The argument parser's front door: declare a command tree (Arg, Command),
// parse a command line into Matches or a ParseError, render help, complete a
// line being typed and answer the shell completion scripts, and write those
// scripts and man pages.
#pragma once

#include "kiv/argparse/arg.h"
#include "kiv/argparse/command.h"
#include "kiv/argparse/complete.h"
#include "kiv/argparse/generators.h"
#include "kiv/argparse/matches.h"
#include "kiv/argparse/parse_error.h"
#include "kiv/argparse/parser.h"
#include "kiv/argparse/result.h"
#include "kiv/argparse/value_kind.h"
