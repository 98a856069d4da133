// One table per command: what a record declares of it.
//
// A command record is a plain struct in its family's header: its members are
// its fields, in argument order. Beside them it declares two constants, which
// its family's table file (internal/tables/<family>_tables.h) defines:
//
//   struct Setup {                             // messaging_commands.h
//     std::string id;
//     std::string mode;
//
//     static const CommandInfo info;
//     static constexpr auto fields();
//     bool operator==(const Setup&) const = default;
//   };
//
//   inline constexpr CommandInfo Setup::info{  // messaging_tables.h
//       .name = "setup", .variant = "Setup", .about = "Register a perch (listener inbox)"};
//   constexpr auto Setup::fields() {
//     return std::tuple{
//         field(&Setup::id, Arg("id")),
//         field(&Setup::mode, Arg("mode").default_value("listen")),
//     };
//   }
//
// From that one table follow the command's declaration, the conversion of
// its parse matches into the record, its diagnostic text form and its
// command line. A field's member type fixes its value type, its storage and
// whether it is required (see internal/tables/field_types.h); the table adds
// only what the type cannot tell: option or positional, help, default,
// conflicts. The tables are the grammar library's own: only its sources see
// the definitions.
#pragma once

#include <string_view>

namespace kiv::cli {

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

}  // namespace kiv::cli
