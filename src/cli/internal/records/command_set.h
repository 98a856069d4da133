// A command set: a std::variant of command records whose alternative order
// is the order in which the commands are declared, listed in help and
// matched by name. `Commands` and `LiveCommands` are command sets.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kiv/argparse/command.h"
#include "kiv/argparse/matches.h"
#include "kiv/argparse/parse_error.h"
#include "kiv/argparse/result.h"
#include "kiv/cli/record_table.h"
#include "records/record_folds.h"

namespace kiv::cli::detail {

template <class Set>
struct CommandSetTable : CommandSetTable<typename Set::Alternatives> {};

template <class... Records>
struct CommandSetTable<std::variant<Records...>> {
  static constexpr std::array<argparse::Command, sizeof...(Records)> commands{
      declare_command<Records>()...};

  static constexpr bool has_command(std::string_view name) {
    return ((name == Records::info.name) || ...);
  }
};

// Converts the record named `name`; absent when no record has that name.
template <class Set, class... Records>
std::optional<argparse::Result<Set>> convert_named(std::string_view name,
                                                   argparse::Matches& matches,
                                                   std::variant<Records...>* /*tag*/) {
  std::optional<argparse::Result<Set>> out;
  const auto try_one = [&](auto* record_tag) {
    using Record = std::remove_pointer_t<decltype(record_tag)>;
    if (name != Record::info.name) return false;
    argparse::Result<Record> record = convert_record<Record>(matches);
    if (record) {
      out.emplace(Set(std::move(record).value()));
    } else {
      out.emplace(std::move(record).error());
    }
    return true;
  };
  (try_one(static_cast<Records*>(nullptr)) || ...);
  return out;
}

// Takes the chosen subcommand out of `matches` and converts it into the
// record of the same name.
template <class Set>
argparse::Result<Set> convert_set(argparse::Matches& matches) {
  std::optional<argparse::Subcommand> chosen = matches.take_subcommand();
  if (!chosen) return argparse::ParseError::no_subcommand();
  std::optional<argparse::Result<Set>> converted = detail::convert_named<Set>(
      chosen->name, chosen->matches, static_cast<typename Set::Alternatives*>(nullptr));
  if (!converted) return argparse::ParseError::unknown_subcommand(chosen->name);
  return std::move(*converted);
}

template <class Set>
void append_set(std::string& out, const Set& set) {
  std::visit([&](const auto& record) { append_record(out, record); },
             static_cast<const typename Set::Alternatives&>(set));
}

template <class Set>
void append_set_words(std::vector<std::string>& words, const Set& set) {
  std::visit([&](const auto& record) { append_record_words(words, record); },
             static_cast<const typename Set::Alternatives&>(set));
}

}  // namespace kiv::cli::detail
