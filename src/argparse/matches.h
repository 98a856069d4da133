// Parse matches: what one command level of a command line matched.
//
// Values are *taken out*: a value read through `take_one` or `take_all` is no
// longer in the matches, and `take_subcommand` moves the chosen subcommand's
// own matches out of its parent. The matches refer to the texts of the
// argument vector they were made from; keep that vector alive while reading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "argparse/command.h"

namespace argparse {

struct Subcommand;

class Matches {
 public:
  // The chosen subcommand's canonical name (never an alias), without taking it.
  std::optional<std::string_view> subcommand_name() const;
  // Takes the chosen subcommand out, as its name and its own matches.
  std::optional<Subcommand> take_subcommand();

  // Takes out the single value of `id`; absent when it has none. `T` is the
  // declared value type: std::string (Text), std::uint64_t (U64),
  // std::uint32_t (U32), std::filesystem::path (Path) or bool (Flag).
  // An undeclared id or another type stops the program (a programming defect).
  template <class T>
  std::optional<T> take_one(std::string_view id);
  // Takes out all values of `id`, in command-line order; absent when none.
  template <class T>
  std::optional<std::vector<T>> take_all(std::string_view id);

  // True when `id` was given on the command line (defaults do not count).
  bool given(std::string_view id) const;
  const Command& command() const;

  // The representation is the parser's own; see matches.cpp.
  // (private members are declared by the implementation below)
 private:
  friend class MatchesBuilder;
  struct Impl;
};

struct Subcommand {
  std::string_view name;
  Matches matches;
};

}  // namespace argparse
