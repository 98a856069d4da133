// The rows: the command tables compiled into constant data, and the walks
// over them that turn parse matches into records, records into their
// diagnostic text and records back into command-line words.
//
// The grammar (tables/grammar.cpp) builds the rows from the tables; each
// field's row carries its declared argument, its kind (the index of its type
// in FieldTypes) and the accessor that finds it in a record. The walks
// (walks.cpp) are ordinary functions that see no record type: a record or a
// command set is reached only through its rows, so the walks are compiled
// once, and an edit of a table rebuilds the grammar alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/argparse/arg.h"
#include "kiv/argparse/matches.h"
#include "kiv/argparse/parse_error.h"

namespace kiv::cli::detail {

struct CommandSetRows;

struct FieldRow {
  const argparse::Arg* arg;       // the declared argument; null for a nested command set
  std::uint8_t kind;              // the index of the member's type in FieldTypes
  void* (*member)(void* record);  // the field in a record of its command
  const CommandSetRows* nested;   // the command set a nested field holds, else null
};

struct CommandRows {
  std::string_view name;     // as typed on the command line
  std::string_view variant;  // the record's name in diagnostic text
  std::span<const FieldRow> fields;
};

// A command set: a std::variant of records, one command per alternative.
struct CommandSetRows {
  std::span<const CommandRows> commands;  // in alternative order
  // The alternative the set holds, and the address of its record.
  std::size_t (*index)(const void* set);
  const void* (*held)(const void* set);
  // Makes a default record of alternative `index` the set's and returns it.
  void* (*emplace)(void* set, std::size_t index);
};

// `Commands` and `LiveCommands`, defined by the grammar.
extern const CommandSetRows kCommandsRows;
extern const CommandSetRows kLiveCommandsRows;

// The typed operations of a command set, defined in record_folds.h and
// instantiated with the sets' conversions (parse/parse.cpp), so that the
// grammar compiles none of the variant's code.
template <class Set>
std::size_t set_index(const void* set);
template <class Set>
const void* set_held(const void* set);
template <class Set>
void* set_emplace(void* set, std::size_t index);

// Fills the record's fields in table order; the first field that fails ends
// the conversion with its error, and later fields are not read.
std::optional<argparse::ParseError> fill_record(const CommandRows& command, void* record,
                                                argparse::Matches& matches);
// The place of the set's command named `name`; absent when none is.
std::optional<std::size_t> find_command(const CommandSetRows& rows, std::string_view name);
// Takes the chosen subcommand out of `matches` and converts it into the
// set's record of the same name; `index` is that record's place when the
// caller has found it already.
std::optional<argparse::ParseError> fill_set(const CommandSetRows& rows, void* set,
                                             argparse::Matches& matches,
                                             std::optional<std::size_t> index = std::nullopt);

// `Name` or `Name { field: value, ... }`.
void append_set(std::string& out, const CommandSetRows& rows, const void* set);
// The command name, then the options and flags, then the positionals (after
// "--" when one of them begins with '-'), so that parsing the words gives
// the same record back.
void append_set_words(std::vector<std::string>& words, const CommandSetRows& rows, const void* set);

}  // namespace kiv::cli::detail
