// The parse entry's outcome where a test expects one side of it; the other
// side fails the test with its diagnostic text. command_of stops the case;
// checked_command and checked_error record the failure and go on, for a
// table walked row by row in one case.
#pragma once

#include <string>

#include "kiv/argparse/result.h"
#include "kiv/cli/diagnostic.h"
#include "kiv/cli/parse.h"
#include "kiv/harness.h"
#include "kiv/harness/source_location.h"

namespace parse_outcome {

using Parsed = kiv::argparse::Result<kiv::cli::Cli>;

// The command of a parse that had to succeed.
inline const kiv::cli::Commands& command_of(
    const Parsed& parsed,
    kiv::harness::SourceLocation where = kiv::harness::SourceLocation::current()) {
  if (!parsed) kiv::harness::unexpected_error(kiv::cli::diagnostic(parsed.error()), where);
  return kiv::harness::require_some(parsed->command, where);
}

// The same, going on: nullptr, and the failure recorded, when there is none.
inline const kiv::cli::Commands* checked_command(
    const Parsed& parsed,
    kiv::harness::SourceLocation where = kiv::harness::SourceLocation::current()) {
  if (!parsed) {
    kiv::harness::add_failure(
        "expected a success, found an error: " + kiv::cli::diagnostic(parsed.error()), where);
    return nullptr;
  }
  if (!parsed->command) {
    kiv::harness::add_failure("expected a command, found none", where);
    return nullptr;
  }
  return &*parsed->command;
}

// The error of a parse that had to fail: nullptr, and the failure recorded,
// when it succeeded.
inline const kiv::argparse::ParseError* checked_error(
    const Parsed& parsed,
    kiv::harness::SourceLocation where = kiv::harness::SourceLocation::current()) {
  if (parsed) {
    kiv::harness::add_failure(
        "expected an error, parsed to " +
            (parsed->command ? kiv::cli::diagnostic(*parsed->command) : std::string("no command")),
        where);
    return nullptr;
  }
  return &parsed.error();
}

}  // namespace parse_outcome
