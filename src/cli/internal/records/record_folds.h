// The typed side of the walks over the rows (rows.h): the operations of a
// command set, and a command set or one record converted from parse matches.
#pragma once

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "kiv/argparse/matches.h"
#include "kiv/argparse/parse_error.h"
#include "kiv/argparse/result.h"
#include "kiv/cli/commands.h"
#include "kiv/cli/live_commands.h"
#include "records/rows.h"

namespace kiv::cli::detail {

// The place of `Record` among the alternatives; their count when absent.
template <class Record, class... Records>
constexpr std::size_t alternative_index(std::variant<Records...>* /*set*/) {
  constexpr bool kIs[] = {std::is_same_v<Record, Records>...};
  std::size_t index = 0;
  while (index < sizeof...(Records) && !kIs[index]) ++index;
  return index;
}

template <class Record>
const CommandRows& command_rows_of() {
  constexpr std::size_t kTop =
      alternative_index<Record>(static_cast<Commands::Alternatives*>(nullptr));
  if constexpr (kTop < std::variant_size_v<Commands::Alternatives>) {
    return kCommandsRows.commands[kTop];
  } else {
    constexpr std::size_t kLive =
        alternative_index<Record>(static_cast<LiveCommands::Alternatives*>(nullptr));
    static_assert(kLive < std::variant_size_v<LiveCommands::Alternatives>, "not a command record");
    return kLiveCommandsRows.commands[kLive];
  }
}

template <class Set>
std::size_t set_index(const void* set) {
  return static_cast<const Set*>(set)->index();
}

template <class Set, std::size_t... I>
const void* held_record(const typename Set::Alternatives& set,
                        std::index_sequence<I...> /*alternatives*/) {
  const void* record = nullptr;
  static_cast<void>((((record = std::get_if<I>(&set)) != nullptr) || ...));
  return record;
}

template <class Set>
const void* set_held(const void* set) {
  return held_record<Set>(
      *static_cast<const Set*>(set),
      std::make_index_sequence<std::variant_size_v<typename Set::Alternatives>>{});
}

template <class Set, std::size_t... I>
void* emplace_record(typename Set::Alternatives& set, std::size_t index,
                     std::index_sequence<I...> /*alternatives*/) {
  void* record = nullptr;
  static_cast<void>(((index == I && (record = &set.template emplace<I>()) != nullptr) || ...));
  return record;
}

template <class Set>
void* set_emplace(void* set, std::size_t index) {
  return emplace_record<Set>(
      *static_cast<Set*>(set), index,
      std::make_index_sequence<std::variant_size_v<typename Set::Alternatives>>{});
}

// Fills the record's fields in declaration order; the first field that fails
// ends the conversion with its error, and later fields are not read.
template <class Record>
argparse::Result<Record> convert_record(argparse::Matches& matches) {
  Record record{};
  std::optional<argparse::ParseError> error =
      fill_record(command_rows_of<Record>(), &record, matches);
  if (error) return std::move(*error);
  return record;
}

// Takes the chosen subcommand out of `matches` and converts it into the
// record of the same name (whose place is `index`, when known).
template <class Set>
argparse::Result<Set> convert_set(const CommandSetRows& rows, argparse::Matches& matches,
                                  std::optional<std::size_t> index = std::nullopt) {
  Set set;
  std::optional<argparse::ParseError> error = fill_set(rows, &set, matches, index);
  if (error) return std::move(*error);
  return set;
}

}  // namespace kiv::cli::detail
