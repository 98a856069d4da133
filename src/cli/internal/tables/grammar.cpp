// The grammar: the one translation unit that sees the command tables. From
// them it builds, as constant data, the whole command tree (so every check
// of the tree runs while this file compiles) and the rows that the walks of
// records/walks.cpp read. Its only code is the fields' accessors and the
// functions that hand out the tree.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "kiv/argparse/command.h"
#include "kiv/cli/commands.h"
#include "kiv/cli/parse.h"
#include "records/rows.h"
#include "tables/field_types.h"
#include "tables/live_tables.h"
#include "tables/maintenance_tables.h"
#include "tables/messaging_tables.h"
#include "tables/record_table.h"
#include "tables/table.h"

namespace kiv::cli {
namespace detail {
namespace {

// --- one command's table ---------------------------------------------------

template <class Record>
constexpr auto kFields = RecordTable<Record>::fields();

template <class Record>
constexpr std::size_t kFieldCount =
    std::tuple_size_v<std::remove_const_t<decltype(kFields<Record>)>>;

template <class Record, std::size_t I>
using FieldAt = std::remove_cvref_t<decltype(std::get<I>(kFields<Record>))>;

template <class F>
struct IsNested : std::false_type {};
template <class R, class S>
struct IsNested<NestedCommands<R, S>> : std::true_type {};

template <class F>
struct MemberType;
template <class R, class T>
struct MemberType<Field<R, T>> {
  using type = T;
};

template <class Record, std::size_t... I>
constexpr std::size_t nested_count(std::index_sequence<I...> /*fields*/) {
  return (std::size_t{0} + ... + (IsNested<FieldAt<Record, I>>::value ? 1 : 0));
}

// True for a record that holds a nested command set, its only field.
template <class Record>
constexpr bool holds_set() {
  constexpr std::size_t kNested =
      nested_count<Record>(std::make_index_sequence<kFieldCount<Record>>{});
  static_assert(kNested == 0 || kFieldCount<Record> == 1,
                "a nested command set is its record's only field");
  return kNested != 0;
}

template <class Record, std::size_t... I>
constexpr std::array<Arg, sizeof...(I)> arg_array(std::index_sequence<I...> /*fields*/) {
  return {std::get<I>(kFields<Record>).arg...};
}

template <class Record>
constexpr auto declared_args() {
  if constexpr (holds_set<Record>()) {
    return std::array<Arg, 0>{};
  } else {
    return arg_array<Record>(std::make_index_sequence<kFieldCount<Record>>{});
  }
}

// The constant storage a record's declaration points into.
template <class Record>
constexpr auto kArgs = declared_args<Record>();

template <class Record, std::size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> arg_ids(std::index_sequence<I...> /*args*/) {
  return {kArgs<Record>[I].id()...};
}

template <class Record>
constexpr auto kGroupMembers = arg_ids<Record>(std::make_index_sequence<kArgs<Record>.size()>{});

// Every command whose record has fields declares a group named after its
// record, listing its argument ids; it changes nothing in matching.
template <class Record>
constexpr std::array<argparse::Group, 1> kGroups = {
    argparse::Group(RecordTable<Record>::info.variant).members(kGroupMembers<Record>)};

// --- command sets ----------------------------------------------------------

template <class Record>
constexpr argparse::Command declare_command();

template <class... Records>
constexpr std::array<argparse::Command, sizeof...(Records)> declare_commands(
    std::variant<Records...>* /*set*/) {
  return {declare_command<Records>()...};
}

// A command set's declarations, in alternative order.
template <class Set>
constexpr auto kSetCommands = declare_commands(static_cast<typename Set::Alternatives*>(nullptr));

template <class Record>
constexpr argparse::Command declare_command() {
  const CommandInfo& info = RecordTable<Record>::info;
  argparse::Command command = argparse::Command(info.name).args(kArgs<Record>);
  if constexpr (kFieldCount<Record> != 0) command = command.groups(kGroups<Record>);
  if constexpr (holds_set<Record>())
    command = command.subcommands(kSetCommands<typename FieldAt<Record, 0>::SetType>);
  if (info.subcommand_required) command = command.subcommand_required();
  if (info.help_on_empty) command = command.help_on_empty();
  command = command.about(info.about);
  if (!info.alias.empty()) command = command.alias(info.alias);
  if (info.hidden) command = command.hidden();
  return command;
}

// --- rows ------------------------------------------------------------------

// The rows of a command set that a record holds.
template <class Set>
struct NestedRows;  // only the sets below are held by a record
template <>
struct NestedRows<LiveCommands> {
  static constexpr const CommandSetRows* kRows = &kLiveCommandsRows;
};

template <class Record, std::size_t I>
void* member_of(void* record) {
  constexpr auto kMember = std::get<I>(kFields<Record>).member;
  return &(static_cast<Record*>(record)->*kMember);
}

template <class Record, std::size_t I>
constexpr FieldRow field_row() {
  using F = FieldAt<Record, I>;
  if constexpr (IsNested<F>::value) {
    return {nullptr, 0, &member_of<Record, I>, NestedRows<typename F::SetType>::kRows};
  } else {
    constexpr std::size_t kKind = kKindOf<typename MemberType<F>::type>;
    static_assert(kKind < std::tuple_size_v<FieldTypes>, "not a record field type");
    return {&kArgs<Record>[I], kKind, &member_of<Record, I>, nullptr};
  }
}

template <class Record, std::size_t... I>
constexpr std::array<FieldRow, sizeof...(I)> field_rows(std::index_sequence<I...> /*fields*/) {
  return {field_row<Record, I>()...};
}

template <class Record>
constexpr auto kFieldRows = field_rows<Record>(std::make_index_sequence<kFieldCount<Record>>{});

template <class... Records>
constexpr std::array<CommandRows, sizeof...(Records)> command_rows(
    std::variant<Records...>* /*set*/) {
  return {CommandRows{RecordTable<Records>::info.name, RecordTable<Records>::info.variant,
                      kFieldRows<Records>}...};
}

template <class Set>
constexpr auto kCommandRows = command_rows(static_cast<typename Set::Alternatives*>(nullptr));

constexpr std::array<argparse::Group, 1> kRootGroups = {argparse::Group("Cli")};

constexpr argparse::Command kRoot = argparse::Command(Cli::kName)
                                        .groups(kRootGroups)
                                        .subcommands(kSetCommands<Commands>)
                                        .about(Cli::kAbout)
                                        .version(Cli::kVersion)
                                        .help_on_empty();

}  // namespace

constexpr CommandSetRows kCommandsRows{kCommandRows<Commands>, &set_index<Commands>,
                                       &set_held<Commands>, &set_emplace<Commands>};
constexpr CommandSetRows kLiveCommandsRows{kCommandRows<LiveCommands>, &set_index<LiveCommands>,
                                           &set_held<LiveCommands>, &set_emplace<LiveCommands>};

}  // namespace detail

argparse::Command Cli::command_tree() {
  return detail::kRoot;
}

std::span<const argparse::Command> Commands::declare_subcommands() {
  return detail::kSetCommands<Commands>;
}

std::span<const argparse::Command> LiveCommands::declare_subcommands() {
  return detail::kSetCommands<LiveCommands>;
}

}  // namespace kiv::cli
