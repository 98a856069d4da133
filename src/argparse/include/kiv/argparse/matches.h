// Parse matches: what one command level of a command line matched.
//
// Values are *taken out*: a value read through `take_one` or `take_all` is no
// longer in the matches, and `take_subcommand` moves the chosen subcommand's
// own matches out of its parent. The matches refer to the texts of the
// argument vector they were made from; keep that vector alive while reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/argparse/command.h"

namespace kiv::argparse {

namespace detail {
struct MatchEntry;  // see match_entry.h
class MatchesBuilder;
}  // namespace detail

struct Subcommand;

// Move-only: the matches of all levels of one parse live in one shared block,
// and a copy would read and take from the same values as its original.
class Matches {
 public:
  Matches(Matches&& other) noexcept;
  Matches& operator=(Matches&& other) noexcept;
  Matches(const Matches&) = delete;
  Matches& operator=(const Matches&) = delete;
  ~Matches();

  // The chosen subcommand's canonical name (never an alias), without taking it.
  std::optional<std::string_view> subcommand_name() const;
  // Takes the chosen subcommand out, as its name and its own matches.
  std::optional<Subcommand> take_subcommand();

  // Takes out the single value of `id`; absent when it has none. `T` is the
  // C++ type of the declared kind (value_kind.h): std::string (Text),
  // std::uint64_t (U64), std::uint32_t (U32), std::filesystem::path (Path) or
  // bool (Flag); a kind with `taken_as` is read as that kind's type.
  // A flag that was not given holds false, and an argument with a default
  // holds its default, until taken. An undeclared id or another type stops
  // the program (a programming defect).
  template <class T>
  std::optional<T> take_one(std::string_view id);
  // Takes out all values of `id`, in command-line order; absent when none.
  template <class T>
  std::optional<std::vector<T>> take_all(std::string_view id);

  // True when `id` was given on the command line (defaults do not count).
  bool given(std::string_view id) const;
  const Command& command() const;

 private:
  friend class detail::MatchesBuilder;
  Matches(std::shared_ptr<detail::MatchEntry[]> entries, std::size_t count, std::size_t level,
          const Command* command);

  // The index of `id` among the command's arguments; stops the program when
  // the command does not declare `id` or declares it of a kind that is not
  // read as `taken`'s type.
  std::size_t declared_index(std::string_view id, const ValueKind& taken) const;
  std::size_t declared_index(std::string_view id) const;
  std::size_t untaken_count(std::size_t arg) const;
  // The first value of the argument not yet taken, now marked taken.
  const detail::MatchEntry* take_next(std::size_t arg);
  detail::MatchEntry* find_subcommand() const;

  // Every level's values and the levels entered, in command-line order, then
  // the implicit values (defaults, absent flags). See match_entry.h.
  std::shared_ptr<detail::MatchEntry[]> entries_;
  std::size_t count_ = 0;
  std::size_t level_ = 0;  // 0 for the root
  const Command* command_ = nullptr;
};

struct Subcommand {
  std::string_view name;
  Matches matches;
};

}  // namespace kiv::argparse
