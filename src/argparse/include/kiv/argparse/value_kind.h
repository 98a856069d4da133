// Value kinds: what an argument's text is read as. Each kind is one constant
// row; everything that depends on the kind (matching, the tree's check of
// defaults, help, usage, manual pages, completion, the typed reads of
// Matches) reads the row, so a new kind is a new row:
//
//   constexpr kiv::argparse::ValueReading read_port(std::string_view text) {...}
//   inline constexpr kiv::argparse::ValueKind kPort{
//       .name = "Port", .read = read_port, .taken_as = &kiv::argparse::kinds::U32};
//
// A row's `read` is constexpr, so that a constant tree's defaults are checked
// when it compiles, and matching uses the same rule at run time.
#pragma once

#include <cstdint>
#include <string_view>

#include "kiv/text/decimal.h"
#include "kiv/text/utf8.h"

namespace kiv::argparse {

// One text read as a value.
struct ValueReading {
  std::uint64_t number = 0;    // numbers; 1 or 0 for a flag
  std::string_view problem{};  // why the text is not a value; empty when it is
  constexpr bool ok() const { return problem.empty(); }
};

struct ValueKind {
  // Names the kind in the messages of programming defects ("declared as
  // U64, read as Text"); unique among kinds.
  std::string_view name;
  // Reads one command-line text (or a default); the problem becomes the
  // BadValue message.
  ValueReading (*read)(std::string_view text) = nullptr;
  // False for a flag: present or absent, no value on the command line, no
  // value placeholder in help, usage, manual pages or completion.
  bool takes_value = true;
  // Shells complete the value as a file name.
  bool completes_paths = false;
  // The kind whose C++ type `Matches::take_one<T>` hands this kind's values
  // out as; null for the kinds that have a type of their own (kinds below).
  const ValueKind* taken_as = nullptr;
};

namespace detail {

constexpr ValueReading read_text(std::string_view text) {
  if (!kiv::text::is_valid_utf8(text)) return {.problem = "not valid UTF-8"};
  return {};
}

constexpr ValueReading read_path(std::string_view text) {
  if (text.empty()) return {.problem = "a path must not be empty"};
  return {};
}

// Plain decimal digits, nothing else (no sign, no blanks).
constexpr ValueReading read_u64(std::string_view text) {
  const kiv::text::DecimalReading number = kiv::text::read_decimal(text, UINT64_MAX);
  if (!number.ok()) return {.problem = "expected a whole number from 0 to 18446744073709551615"};
  return {.number = number.value};
}

constexpr ValueReading read_u32(std::string_view text) {
  const kiv::text::DecimalReading number = kiv::text::read_decimal(text, UINT32_MAX);
  if (!number.ok()) return {.problem = "expected a whole number from 0 to 4294967295"};
  return {.number = number.value};
}

// A flag's text is only ever its implicit "false" or a default.
constexpr ValueReading read_flag(std::string_view text) {
  if (text == "true") return {.number = 1};
  if (text != "false") return {.problem = "expected true or false"};
  return {};
}

}  // namespace detail

// The kinds that `Matches` hands out as C++ types of their own.
namespace kinds {

// Valid UTF-8, taken unchanged; read as std::string.
inline constexpr ValueKind Text{.name = "Text", .read = detail::read_text};
// Decimal, 0 to 18446744073709551615; read as std::uint64_t.
inline constexpr ValueKind U64{.name = "U64", .read = detail::read_u64};
// Decimal, 0 to 4294967295; read as std::uint32_t.
inline constexpr ValueKind U32{.name = "U32", .read = detail::read_u32};
// Non-empty, any bytes, kept in the operating system's form; read as
// std::filesystem::path.
inline constexpr ValueKind Path{.name = "Path", .read = detail::read_path, .completes_paths = true};
// No value; true when given; read as bool.
inline constexpr ValueKind Flag{.name = "Flag", .read = detail::read_flag, .takes_value = false};

}  // namespace kinds

// The kind whose C++ type values of `kind` are read as.
constexpr const ValueKind& taken_kind(const ValueKind& kind) {
  return kind.taken_as != nullptr ? *kind.taken_as : kind;
}

// Kinds are compared by name as well as by address: a row in a header may
// have a copy in each shared object.
constexpr bool same_kind(const ValueKind& a, const ValueKind& b) {
  return &a == &b || a.name == b.name;
}

}  // namespace kiv::argparse
