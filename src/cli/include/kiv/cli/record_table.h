// One table per command, and the folds that walk it.
//
// A command record is a plain struct whose member order is its argument order.
// Beside the members it carries two constants:
//
//   struct Setup {
//     std::string id;
//     std::string mode;
//
//     static constexpr CommandInfo info{.name = "setup", .variant = "Setup",
//                                       .about = "Register a perch (listener inbox)"};
//     static constexpr auto fields() {
//       return std::tuple{
//           field(&Setup::id, Arg("id")),
//           field(&Setup::mode, Arg("mode").default_value("listen")),
//       };
//     }
//     bool operator==(const Setup&) const = default;
//   };
//
// From that one table follow the command's declaration (`declare_command`),
// the conversion of its parse matches into the record (`convert_record`), its
// diagnostic text form (`append_record`) and its command line
// (`append_record_words`). A field's record type fixes its value type, its
// storage and whether it is required (see field_types.h); the table adds
// only what the type cannot tell: option or positional, help, default,
// conflicts.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kiv/argparse/command.h"
#include "kiv/argparse/matches.h"
#include "kiv/argparse/result.h"
#include "kiv/cli/field_types.h"

namespace kiv::cli {

using kiv::argparse::Arg;

// Everything about a command that is not one of its arguments.
struct CommandInfo {
  std::string_view name;     // as typed on the command line
  std::string_view variant;  // the record's name in diagnostic text
  std::string_view about;
  std::string_view alias{};  // hidden
  bool hidden = false;
  bool subcommand_required = false;
  bool help_on_empty = false;
};

// A field filled from one argument.
template <class Record, class T>
struct Field {
  T Record::*member;
  Arg arg;
};

// The one field of a command whose record holds a nested command set.
template <class Record, class Set>
struct NestedCommands {
  using SetType = Set;
  Set Record::*member;
};

template <class Record, class T>
constexpr Field<Record, T> field(T Record::*member, Arg arg) {
  return {member, FieldType<T>::declare(arg)};
}

template <class Record, class Set>
constexpr NestedCommands<Record, Set> nested_commands(Set Record::*member) {
  return {member};
}

namespace detail {

template <class F>
struct IsNested : std::false_type {};
template <class R, class S>
struct IsNested<NestedCommands<R, S>> : std::true_type {};

template <class Record>
using FieldsOf = decltype(Record::fields());

template <class Record>
constexpr bool has_nested() {
  return std::apply(
      [](const auto&... f) { return (IsNested<std::decay_t<decltype(f)>>::value || ... || false); },
      Record::fields());
}

template <class Record>
constexpr auto args_of() {
  constexpr auto fields = Record::fields();
  return std::apply(
      [](const auto&... f) {
        return std::tuple_cat([](const auto& one) {
          if constexpr (IsNested<std::decay_t<decltype(one)>>::value) {
            return std::tuple<>{};
          } else {
            return std::tuple<Arg>{one.arg};
          }
        }(f)...);
      },
      fields);
}

template <class Record>
constexpr auto arg_array() {
  return std::apply([](const auto&... a) { return std::array<Arg, sizeof...(a)>{a...}; },
                    args_of<Record>());
}

}  // namespace detail

// The constant storage a record's declaration points into.
template <class Record>
inline constexpr auto kArgs = detail::arg_array<Record>();

template <class Record>
inline constexpr auto kGroupMembers = std::apply(
    [](const auto&... a) { return std::array<std::string_view, sizeof...(a)>{a.id()...}; },
    detail::args_of<Record>());

// Every command whose record has fields declares a group named after its
// record, listing its argument ids; it changes nothing in matching.
template <class Record>
inline constexpr std::array<kiv::argparse::Group, 1> kGroups = {
    kiv::argparse::Group(Record::info.variant).members(kGroupMembers<Record>)};

namespace detail {
template <class Set>
struct CommandSetTable;  // defined in command_set.h
}  // namespace detail

template <class Record>
constexpr kiv::argparse::Command declare_command() {
  const CommandInfo& info = Record::info;
  kiv::argparse::Command command = kiv::argparse::Command(info.name).args(kArgs<Record>);
  if constexpr (std::tuple_size_v<detail::FieldsOf<Record>> != 0)
    command = command.groups(kGroups<Record>);
  if constexpr (detail::has_nested<Record>()) {
    using Set = typename std::tuple_element_t<0, detail::FieldsOf<Record>>::SetType;
    command = command.subcommands(detail::CommandSetTable<Set>::commands);
  }
  if (info.subcommand_required) command = command.subcommand_required();
  if (info.help_on_empty) command = command.help_on_empty();
  command = command.about(info.about).no_long_about();
  if (!info.alias.empty()) command = command.alias(info.alias);
  if (info.hidden) command = command.hidden();
  return command;
}

}  // namespace kiv::cli
