// How the suite's cases are made, and the shape checks they share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "kiv/cli.h"
#include "kiv/harness.h"
#include "kiv/harness/source_location.h"
#include "kiv_command_lines.h"
#include "parse_outcome.h"

namespace cli_parse {

using parse_outcome::command_of;
using parse_outcome::Parsed;

namespace detail {

// A case function that parses its row's line and hands the result, and the
// row when Body takes it, to Body.
template <class Body>
kiv::harness::Outcome run_on_line(const void* row) {
  const auto& line = *static_cast<const command_lines::CommandLine*>(row);
  const Parsed parsed = kiv::cli::Cli::parse_arguments(line.argv.words());
  if constexpr (std::is_invocable_v<Body, const Parsed&, const command_lines::CommandLine&>) {
    Body{}(parsed, line);
  } else {
    Body{}(parsed);
  }
  return kiv::harness::Outcome::success();
}

}  // namespace detail

// Every case of this suite is an integration test of the parse entry. A body
// that takes `const Parsed&` is given the parse of the case's line: the row of
// the table of kiv command lines (kiv_command_lines.h) that carries the case's
// name, found at compile time. A body that also takes the row (`const
// command_lines::CommandLine&`) checks what the row says the line yields.
template <class Body>
constexpr kiv::harness::TestCase parse_case(kiv::harness::CaseName name, Body body) {
  if constexpr (std::is_invocable_v<Body>) {
    return kiv::harness::test(name, body).with_kind(kiv::harness::Kind::integration);
  } else {
    static_assert(std::is_invocable_v<Body, const Parsed&> ||
                      std::is_invocable_v<Body, const Parsed&, const command_lines::CommandLine&>,
                  "a case body takes const Parsed&, and maybe its row");
    kiv::harness::TestCase made =
        kiv::harness::test(name, [] {}).with_kind(kiv::harness::Kind::integration);
    made.function = nullptr;
    made.row_function = &detail::run_on_line<Body>;
    made.row = &command_lines::line_of_case(name.text);
    return made;
  }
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
