// One table per command, kept apart from its record.
//
// A command record is a plain aggregate in its family's public header: its
// members are its fields, in argument order, and it compares with `==`.
// Everything else about the command is its table, a specialization of
// `RecordTable` in its family's table file (tables/<family>_tables.h):
//
//   struct Setup {                             // kiv/cli/messaging_commands.h
//     std::string id;
//     std::string mode;
//
//     bool operator==(const Setup&) const = default;
//   };
//
//   template <>                                // tables/messaging_tables.h
//   struct RecordTable<Setup> {
//     static constexpr CommandInfo info{
//         .name = "setup", .variant = "Setup", .about = "Register a perch (listener inbox)"};
//     static constexpr auto fields() {
//       return std::tuple{
//           field(&Setup::id, Arg("id")),
//           field(&Setup::mode, Arg("mode").default_value("listen")),
//       };
//     }
//   };
//
// From that one table follow the command's declaration, the conversion of
// its parse matches into the record, its diagnostic text form and its
// command line. A field's member type fixes its value type, its storage and
// whether it is required (see field_types.h); the table adds only what the
// type cannot tell: option or positional, help, default, conflicts. The
// tables are the grammar's own: only grammar.cpp (and the test that walks
// them) includes them, and a public header names none of them, so that
// nothing a consumer can see is defined out of its reach.
#pragma once

#include <string_view>

namespace kiv::cli::detail {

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

// `info`, a CommandInfo, and `fields()`, a tuple of one `field` (table.h)
// per member in member order, or one `nested_commands` alone.
template <class Record>
struct RecordTable;  // only the records of the table files have one

}  // namespace kiv::cli::detail
