// The parse entry's outcome when a test expects one side of it; the other
// side is reported as a failure with its diagnostic text.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string_view>

#include "kiv/cli/diagnostic.h"
#include "kiv/cli/parse.h"

namespace cli_test {

inline std::optional<kiv::cli::Commands> parsed_command(std::span<const std::string_view> argv) {
  kiv::argparse::Result<kiv::cli::Cli> parsed = kiv::cli::Cli::parse_arguments(argv);
  if (!parsed) {
    ADD_FAILURE() << kiv::cli::diagnostic(parsed.error());
    return std::nullopt;
  }
  if (!parsed->command) ADD_FAILURE() << "no command";
  return std::move(parsed->command);
}

inline std::optional<kiv::argparse::ParseError> parse_error(
    std::span<const std::string_view> argv) {
  kiv::argparse::Result<kiv::cli::Cli> parsed = kiv::cli::Cli::parse_arguments(argv);
  if (parsed) {
    ADD_FAILURE() << "parsed to " << kiv::cli::diagnostic(*parsed->command);
    return std::nullopt;
  }
  return std::move(parsed).error();
}

}  // namespace cli_test
