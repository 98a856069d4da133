// The record field types, each with the three things a command table needs:
// how the argument is declared for it (used by the tables: each names its
// value kind, `kKind`, a row of kiv/argparse/value_kind.h), how its value is
// taken out of parse matches, and how it is printed (diagnostic form) and
// rendered back into command-line words (used by the compiled walks over the
// rows, records/walks.cpp). `FieldTypes` lists them; a field's kind, which
// its row carries, is its type's place in that list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "kiv/argparse/arg.h"
#include "kiv/argparse/matches.h"
#include "kiv/argparse/result.h"
#include "kiv/argparse/value_kind.h"
#include "kiv/text/quote.h"

namespace kiv::cli {

template <class T>
struct FieldType;  // only the types below are record field types

// Required values: text and unsigned integers. Required on the command line
// unless a default supplies the value.
template <class T, const kiv::argparse::ValueKind& Kind>
struct RequiredValue {
  static constexpr const kiv::argparse::ValueKind& kKind = Kind;
  static constexpr kiv::argparse::Arg declare(kiv::argparse::Arg arg) {
    return arg.value_kind(kKind).required(!arg.has_default());
  }
  // False when the argument has no value: the conversion's missing argument.
  static bool take(kiv::argparse::Matches& matches, std::string_view id, T& out) {
    std::optional<T> value = matches.take_one<T>(id);
    if (!value) return false;
    out = std::move(*value);
    return true;
  }
};

template <>
struct FieldType<std::string> : RequiredValue<std::string, kiv::argparse::kinds::Text> {
  static void print(std::string& out, const std::string& v) { kiv::text::append_quoted(out, v); }
  static std::string word(const std::string& v) { return v; }
};
template <>
struct FieldType<std::uint64_t> : RequiredValue<std::uint64_t, kiv::argparse::kinds::U64> {
  static void print(std::string& out, std::uint64_t v) { out += std::to_string(v); }
  static std::string word(std::uint64_t v) { return std::to_string(v); }
};
template <>
struct FieldType<std::uint32_t> : RequiredValue<std::uint32_t, kiv::argparse::kinds::U32> {
  static void print(std::string& out, std::uint32_t v) { out += std::to_string(v); }
  static std::string word(std::uint32_t v) { return std::to_string(v); }
};

// A flag is never absent from matches (the parser records false), but the
// conversion does not rely on that: a missing flag is a missing argument.
template <>
struct FieldType<bool> {
  static constexpr const kiv::argparse::ValueKind& kKind = kiv::argparse::kinds::Flag;
  static constexpr kiv::argparse::Arg declare(kiv::argparse::Arg arg) {
    return arg.value_kind(kKind);
  }
  static bool take(kiv::argparse::Matches& matches, std::string_view id, bool& out) {
    std::optional<bool> value = matches.take_one<bool>(id);
    if (!value) return false;
    out = *value;
    return true;
  }
  static void print(std::string& out, bool v) { out += v ? "true" : "false"; }
};

// A file path: declared as Path, printed like a text.
struct PathValue {
  static constexpr const kiv::argparse::ValueKind& kKind = kiv::argparse::kinds::Path;
  static void print(std::string& out, const std::filesystem::path& v) {
    kiv::text::append_quoted(out, v.native());
  }
  static std::string word(const std::filesystem::path& v) { return v.native(); }
};

// What an optional value holds: a text, a number or a path.
template <class T>
using ValueOf =
    std::conditional_t<std::is_same_v<T, std::filesystem::path>, PathValue, FieldType<T>>;

// Optional values: absent when the argument was not given.
template <class T>
struct FieldType<std::optional<T>> {
  static constexpr const kiv::argparse::ValueKind& kKind = ValueOf<T>::kKind;
  static constexpr kiv::argparse::Arg declare(kiv::argparse::Arg arg) {
    return arg.value_kind(kKind).required(false);
  }
  static bool take(kiv::argparse::Matches& matches, std::string_view id, std::optional<T>& out) {
    out = matches.take_one<T>(id);
    return true;
  }
  static void print(std::string& out, const std::optional<T>& v) {
    if (!v) {
      out += "None";
      return;
    }
    out += "Some(";
    ValueOf<T>::print(out, *v);
    out += ')';
  }
  static std::string word(const T& v) { return ValueOf<T>::word(v); }
};

// Lists: every value in command-line order; empty when none was given.
template <>
struct FieldType<std::vector<std::string>> {
  static constexpr const kiv::argparse::ValueKind& kKind = kiv::argparse::kinds::Text;
  static constexpr kiv::argparse::Arg declare(kiv::argparse::Arg arg) {
    return arg.value_kind(kKind)
        .action(kiv::argparse::Action::Append)
        .one_or_more()
        .required(false);
  }
  static bool take(kiv::argparse::Matches& matches, std::string_view id,
                   std::vector<std::string>& out) {
    std::optional<std::vector<std::string>> values = matches.take_all<std::string>(id);
    if (values) out = std::move(*values);
    return true;
  }
  static void print(std::string& out, const std::vector<std::string>& v) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i != 0) out += ", ";
      kiv::text::append_quoted(out, v[i]);
    }
    out += ']';
  }
};

// Every record field type; a field's kind is its type's index here.
using FieldTypes =
    std::tuple<std::string, std::uint64_t, std::uint32_t, bool, std::optional<std::string>,
               std::optional<std::uint64_t>, std::optional<std::uint32_t>,
               std::optional<std::filesystem::path>, std::vector<std::string>>;

template <class T, class... Types>
constexpr std::size_t kind_in(std::tuple<Types...>* /*list*/) {
  constexpr bool kIs[] = {std::is_same_v<T, Types>...};
  std::size_t kind = 0;
  while (kind < sizeof...(Types) && !kIs[kind]) ++kind;
  return kind;
}

template <class T>
inline constexpr std::size_t kKindOf = kind_in<T>(static_cast<FieldTypes*>(nullptr));
static_assert(kKindOf<std::vector<std::string>> + 1 == std::tuple_size_v<FieldTypes>);

}  // namespace kiv::cli
