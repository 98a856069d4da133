// The three walks over a command table that follow its declaration: parse
// matches into a record, a record into its diagnostic text, a record back
// into command-line words. Used by the command sets' compiled operations;
// nothing else needs to include this header.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "kiv/argparse/matches.h"
#include "kiv/argparse/result.h"
#include "kiv/cli/record_table.h"

namespace kiv::cli::detail {

// Operations of a nested command set (a std::variant of records), defined
// in command_set.h.
template <class Set>
void append_set(std::string& out, const Set& set);
template <class Set>
void append_set_words(std::vector<std::string>& words, const Set& set);

// Fills the record's fields in declaration order; the first field that fails
// ends the conversion with its error, and later fields are not read.
template <class Record>
argparse::Result<Record> convert_record(argparse::Matches& matches) {
  Record record{};
  if constexpr (detail::has_nested<Record>()) {
    // A command that holds a nested command set has that one field only.
    constexpr auto nested = std::get<0>(Record::fields());
    using Set = typename std::decay_t<decltype(nested)>::SetType;
    argparse::Result<Set> chosen = Set::from_matches(matches);
    if (!chosen) return std::move(chosen).error();
    record.*nested.member = std::move(chosen).value();
    return record;
  } else {
    std::string_view missing;
    const auto fill = [&](const auto& f) {
      using T = std::remove_reference_t<decltype(record.*f.member)>;
      if (FieldType<T>::take(matches, f.arg.id(), record.*f.member)) return true;
      missing = f.arg.id();
      return false;
    };
    // A record without fields folds to `true`; the cast keeps that quiet.
    std::apply([&](const auto&... f) { static_cast<void>((fill(f) && ...)); }, Record::fields());
    if (!missing.empty()) return argparse::ParseError::missing_argument(missing);
    return record;
  }
}

// `Name` or `Name { field: value, ... }`.
template <class Record>
void append_record(std::string& out, const Record& record) {
  out += Record::info.variant;
  constexpr std::size_t kCount = std::tuple_size_v<detail::FieldsOf<Record>>;
  if constexpr (kCount != 0) {
    bool first = true;
    const auto print = [&](const auto& f) {
      using F = std::decay_t<decltype(f)>;
      out += first ? " { " : ", ";
      first = false;
      if constexpr (detail::IsNested<F>::value) {
        out += "command: ";
        append_set(out, record.*f.member);
      } else {
        using T = std::remove_cvref_t<decltype(record.*f.member)>;
        out += f.arg.id();
        out += ": ";
        FieldType<T>::print(out, record.*f.member);
      }
    };
    std::apply([&](const auto&... f) { (print(f), ...); }, Record::fields());
    out += " }";
  }
}

// Option values that begin with '-' are attached with '=' so that they can
// never be read as an option of their own.
inline void append_option(std::vector<std::string>& words, const Arg& arg, std::string value) {
  if (!value.empty() && value.front() == '-') {
    words.push_back(argparse::long_option_word(arg) + "=" + value);
  } else {
    words.push_back(argparse::long_option_word(arg));
    words.push_back(std::move(value));
  }
}

template <class T>
void append_value_words(std::vector<std::string>& options, std::vector<std::string>& positionals,
                        const Arg& arg, const T& value) {
  const auto add = [&](std::string word) {
    if (arg.is_positional()) {
      positionals.push_back(std::move(word));
    } else {
      append_option(options, arg, std::move(word));
    }
  };
  if constexpr (std::is_same_v<T, bool>) {
    if (value) options.push_back(argparse::long_option_word(arg));
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    for (const std::string& word : value) add(word);
  } else if constexpr (requires { value.has_value(); }) {
    if (value) add(FieldType<T>::word(*value));
  } else {
    add(FieldType<T>::word(value));
  }
}

// The command name, then the options and flags, then the positionals (after
// "--" when one of them begins with '-'), so that parsing the words gives
// the same record back.
template <class Record>
void append_record_words(std::vector<std::string>& words, const Record& record) {
  words.emplace_back(Record::info.name);
  std::vector<std::string> positionals;
  const auto add = [&](const auto& f) {
    using F = std::decay_t<decltype(f)>;
    if constexpr (detail::IsNested<F>::value) {
      append_set_words(words, record.*f.member);
    } else {
      detail::append_value_words(words, positionals, f.arg, record.*f.member);
    }
  };
  std::apply([&](const auto&... f) { (add(f), ...); }, Record::fields());
  bool needs_separator = false;
  for (const std::string& word : positionals)
    if (!word.empty() && word.front() == '-') needs_separator = true;
  if (needs_separator) words.emplace_back("--");
  for (std::string& word : positionals) words.push_back(std::move(word));
}

}  // namespace kiv::cli::detail
