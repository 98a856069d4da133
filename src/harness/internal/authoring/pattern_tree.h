// A pattern as the parser reads it: a tree of nodes, which the compiler
// turns into the program that Pattern runs (pattern.h has the syntax).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "authoring/pattern_bytes.h"

namespace kiv::harness::detail {

// The maximum of a repetition without one.
inline constexpr int unbounded = -1;

// A parsed pattern.
struct PatternNode {
  enum class Kind : std::uint8_t {
    empty,
    bytes,  // `text`, in order
    any,
    set,
    sequence,
    alternatives,
    repeat,
    text_start,
    text_end,
    word_edge,
    not_word_edge,
  };
  Kind kind = Kind::empty;
  std::string text;
  ByteSet set{};
  int min = 0;
  int max = 0;  // or unbounded
  std::vector<PatternNode> children;
};

// The tree of `source`, or why it is not a pattern: the message and the
// offset where the parser found the fault.
std::variant<PatternNode, std::string> parse_pattern(std::string_view source);

}  // namespace kiv::harness::detail
