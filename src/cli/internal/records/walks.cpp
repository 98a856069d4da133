/*
 * Moves values between parse matches, type-erased records and text, guided by the rows. A field's
 * kind indexes a table of function pointers, and the function found there casts the field's
 * address back to its real type. Sets and records call each other: a set finds its record and the
 * record walks its fields, where a nested set starts the same walk one level down. Filling first
 * makes the record inside the set and then writes its fields, while the two append walks only
 * read.
 */
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "kiv/argparse/arg.h"
#include "kiv/argparse/matches.h"
#include "kiv/argparse/parse_error.h"
#include "records/rows.h"
#include "tables/field_types.h"

namespace kiv::cli::detail {
namespace {

using argparse::Arg;

// Option values that begin with '-' are attached with '=' so that they can
// never be read as an option of their own.
void append_option(std::vector<std::string>& words, const Arg& arg, std::string value) {
  // The value "-5" gives one word ending in "=-5", while "5" gives two words, the option and then
  // "5". An empty value also stays a word of its own.
  if (!value.empty() && value.front() == '-') {
    words.push_back(argparse::long_option_word(arg) + "=" + value);
  } else {
    words.push_back(argparse::long_option_word(arg));
    words.push_back(std::move(value));
  }
}

// The cast is unchecked: `field` must point to a T, which holds because the row's kind and its
// accessor both come from the same table field.
template <class T>
bool take_value(argparse::Matches& matches, std::string_view id, void* field) {
  return FieldType<T>::take(matches, id, *static_cast<T*>(field));
}

template <class T>
void print_value(std::string& out, const void* field) {
  FieldType<T>::print(out, *static_cast<const T*>(field));
}

template <class T>
void append_value_words(std::vector<std::string>& options, std::vector<std::string>& positionals,
                        const Arg& arg, const void* field) {
  const T& value = *static_cast<const T*>(field);
  const auto add = [&](std::string word) {
    if (arg.is_positional()) {
      positionals.push_back(std::move(word));
    } else {
      append_option(options, arg, std::move(word));
    }
  };
  // Flags and lists are handled before the general case because their FieldType has no word(). A
  // false flag adds nothing, and a list option is repeated for each value.
  if constexpr (std::is_same_v<T, bool>) {
    if (value) options.push_back(argparse::long_option_word(arg));
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    for (const std::string& word : value) add(word);
  } else if constexpr (requires { value.has_value(); }) {
    // Only the optional types get here with a has_value member; an empty one adds no words.
    if (value) add(FieldType<T>::word(*value));
  } else {
    add(FieldType<T>::word(value));
  }
}

// What the walks do with a field of one kind.
struct FieldOps {
  bool (*take)(argparse::Matches& matches, std::string_view id, void* field);
  void (*print)(std::string& out, const void* field);
  void (*append_words)(std::vector<std::string>& options, std::vector<std::string>& positionals,
                       const Arg& arg, const void* field);
};

// Expanding the type list in order keeps entry i matched to kind i, so reordering FieldTypes moves
// both together.
template <class... Types>
constexpr std::array<FieldOps, sizeof...(Types)> field_ops(std::tuple<Types...>* /*list*/) {
  return {FieldOps{&take_value<Types>, &print_value<Types>, &append_value_words<Types>}...};
}

// Indexed by kind.
constexpr auto kFieldOps = field_ops(static_cast<FieldTypes*>(nullptr));

// The walks only read through it.
const void* field_of(const FieldRow& field, const void* record) {
  // The accessor takes a mutable pointer because filling shares it, hence the cast.
  return field.member(const_cast<void*>(record));
}

// A command without fields prints as its bare variant name, with no braces.
void append_record(std::string& out, const CommandRows& command, const void* record) {
  out += command.variant;
  if (command.fields.empty()) return;
  bool first = true;
  for (const FieldRow& field : command.fields) {
    out += first ? " { " : ", ";
    first = false;
    // This test must come first: a nested field's row has a null arg, and its kind of 0 is only a
    // filler that would select the text operations.
    if (field.nested != nullptr) {
      out += "command: ";
      append_set(out, *field.nested, field_of(field, record));
    } else {
      out += field.arg->id();
      out += ": ";
      kFieldOps[field.kind].print(out, field_of(field, record));
    }
  }
  out += " }";
}

void append_record_words(std::vector<std::string>& words, const CommandRows& command,
                         const void* record) {
  words.emplace_back(command.name);
  // Options go straight into `words`, but positionals wait here until every field is walked, so
  // that a "--" can stand after the last option and before the first positional.
  std::vector<std::string> positionals;
  for (const FieldRow& field : command.fields) {
    if (field.nested != nullptr) {
      append_set_words(words, *field.nested, field_of(field, record));
    } else {
      kFieldOps[field.kind].append_words(words, positionals, *field.arg, field_of(field, record));
    }
  }
  // One dashed positional is enough: "a" and "-b" become "--", "a", "-b".
  bool needs_separator = false;
  for (const std::string& word : positionals)
    if (!word.empty() && word.front() == '-') needs_separator = true;
  if (needs_separator) words.emplace_back("--");
  for (std::string& word : positionals) words.push_back(std::move(word));
}

}  // namespace

// On failure the fields filled so far keep their values; convert_set then drops the whole set and
// returns only the error.
std::optional<argparse::ParseError> fill_record(const CommandRows& command, void* record,
                                                argparse::Matches& matches) {
  for (const FieldRow& field : command.fields) {
    // A command that holds a nested command set has that one field only.
    if (field.nested != nullptr) return fill_set(*field.nested, field.member(record), matches);
    if (!kFieldOps[field.kind].take(matches, field.arg->id(), field.member(record)))
      return argparse::ParseError::missing_argument(field.arg->id());
  }
  return std::nullopt;
}

// The place returned is also the variant alternative that emplace expects, since the rows are
// built in alternative order.
std::optional<std::size_t> find_command(const CommandSetRows& rows, std::string_view name) {
  for (std::size_t i = 0; i < rows.commands.size(); ++i)
    if (rows.commands[i].name == name) return i;
  return std::nullopt;
}

// A given index is used without comparing names, so it must be in range and belong to the
// subcommand held in `matches`. The subcommand is taken out before any check, so `matches` no
// longer has it even when the name turns out to be unknown.
std::optional<argparse::ParseError> fill_set(const CommandSetRows& rows, void* set,
                                             argparse::Matches& matches,
                                             std::optional<std::size_t> index) {
  std::optional<argparse::Subcommand> chosen = matches.take_subcommand();
  if (!chosen) return argparse::ParseError::no_subcommand();
  if (!index) index = find_command(rows, chosen->name);
  if (!index) return argparse::ParseError::unknown_subcommand(chosen->name);
  // emplace replaces whatever the set held with a default record, and the fields are then read
  // from the subcommand's own matches, not from the parent's.
  return fill_record(rows.commands[*index], rows.emplace(set, *index), chosen->matches);
}

void append_set(std::string& out, const CommandSetRows& rows, const void* set) {
  // The index selects the rows and held gives the record's address; both must come from the same
  // set, as the accessors cast that address to the row's record type.
  append_record(out, rows.commands[rows.index(set)], rows.held(set));
}

void append_set_words(std::vector<std::string>& words, const CommandSetRows& rows,
                      const void* set) {
  append_record_words(words, rows.commands[rows.index(set)], rows.held(set));
}

}  // namespace kiv::cli::detail
