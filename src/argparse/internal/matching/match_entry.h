// The parser's record of one parse, shared by matching (which writes it) and
// Matches (which reads and takes from it). Internal to argparse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "kiv/argparse/command.h"
#include "kiv/argparse/matches.h"

namespace kiv::argparse {
namespace detail {

// `arg` of an entry that marks entering a subcommand.
inline constexpr std::size_t kLevelMark = SIZE_MAX;

// One value of one argument at one level, or (arg == kLevelMark) the entry
// into the subcommand `command` at `level`, whose canonical name is `text`.
// Values point into the argument vector or into the tree's constant texts;
// numbers are converted once, when matched.
struct MatchEntry {
  std::string_view text{};
  std::uint64_t number = 0;
  const Command* command = nullptr;
  std::size_t level = 0;
  std::size_t arg = 0;
  bool from_default = false;  // a default or an absent flag's false
  bool taken = false;
};

class MatchesBuilder {
 public:
  static Matches root(std::shared_ptr<detail::MatchEntry[]> entries, std::size_t count,
                      const Command& root) {
    return Matches(std::move(entries), count, 0, &root);
  }
};

}  // namespace detail
}  // namespace kiv::argparse
