// The kiv command line: the root command and the parse entry.
//
//   kiv::argparse::Result<kiv::cli::Cli> parsed = kiv::cli::Cli::parse_arguments(argv);
//   if (!parsed) return parsed.error().print();
//   const kiv::cli::Commands& command = *parsed->command;
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "kiv/argparse/command.h"
#include "kiv/argparse/matches.h"
#include "kiv/argparse/result.h"
#include "kiv/cli/commands.h"
#include "kiv/cli/version.h"

namespace kiv::cli {

struct Cli {
  // Always present after a successful parse; absent only when matches that
  // were not made from this tree name no top-level command.
  std::optional<Commands> command;

  static constexpr std::string_view kName = "kiv";
  static constexpr std::string_view kAbout = "Vizoziv kiv messaging for Claude Code";
  static constexpr std::string_view kVersion = version;

  // The root command with the whole tree below it. The tree is constant data,
  // so this costs a copy of one small value.
  static kiv::argparse::Command command_tree();

  // The parse entry: `argv` holds the program name first. Returns the record,
  // or the ParseError of the parser (help, version and the empty command line
  // included), or a conversion error completed with the root's usage line.
  static kiv::argparse::Result<Cli> parse_arguments(std::span<const std::string_view> argv);
  static kiv::argparse::Result<Cli> parse_arguments(std::initializer_list<std::string_view> argv);

  // Converts the root's matches; `command` stays absent when they name no
  // top-level command.
  static kiv::argparse::Result<Cli> from_matches(kiv::argparse::Matches& matches);

  // A conversion error's bare message laid out as the parser lays out its
  // failures, with the usage line of a fresh root for `argv`'s program name.
  static kiv::argparse::ParseError complete_conversion_error(
      const kiv::argparse::ParseError& error, std::span<const std::string_view> argv);

  bool operator==(const Cli&) const = default;
};

}  // namespace kiv::cli
