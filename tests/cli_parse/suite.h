// The suite's parse function and the shape checks its cases share.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kiv/argparse/result.h"
#include "kiv/cli.h"
#include "kiv/harness.h"
#include "kiv/harness/source_location.h"

namespace cli_parse {

// Exactly what the parse entry returns for `argv`.
inline kiv::argparse::Result<kiv::cli::Cli> parse(std::initializer_list<std::string_view> argv) {
  return kiv::cli::Cli::parse_arguments(argv);
}

// The command of a parse that had to succeed.
inline const kiv::cli::Commands& command_of(
    const kiv::argparse::Result<kiv::cli::Cli>& parsed,
    kiv::harness::SourceLocation where = kiv::harness::SourceLocation::current()) {
  if (!parsed) kiv::harness::unexpected_error(kiv::cli::diagnostic(parsed.error()), where);
  return kiv::harness::require_some(parsed->command, where);
}

// The record of the expected variant, or a stop with `wrong_shape` followed
// by the whole command that came back.
template <class Record>
const Record& require_variant(
    const kiv::cli::Commands& command, std::string_view wrong_shape,
    kiv::harness::SourceLocation where = kiv::harness::SourceLocation::current()) {
  if (const Record* record = std::get_if<Record>(&command)) return *record;
  kiv::harness::fail(std::string(wrong_shape) + kiv::cli::diagnostic(command), where);
}

// The same for a `live` subcommand.
template <class Record>
const Record& require_live(
    const kiv::cli::Commands& command, std::string_view wrong_shape,
    kiv::harness::SourceLocation where = kiv::harness::SourceLocation::current()) {
  if (const kiv::cli::Live* live = std::get_if<kiv::cli::Live>(&command)) {
    if (const Record* record = std::get_if<Record>(&live->command)) return *record;
  }
  kiv::harness::fail(std::string(wrong_shape) + kiv::cli::diagnostic(command), where);
}

// Expected optional values, written as the cases state them.
inline std::optional<std::string> Some(const char* text) {
  return std::string(text);
}
inline std::optional<std::uint64_t> Some(std::uint64_t number) {
  return number;
}
inline constexpr std::nullopt_t None = std::nullopt;

}  // namespace cli_parse
