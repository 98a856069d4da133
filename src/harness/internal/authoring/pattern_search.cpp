/*
 * Runs a compiled program over a text by keeping the set of instructions that are alive at the
 * current position. Those that read a byte are tested against the next one, and the survivors,
 * with all they reach without reading, form the set for the position after it. The two sets then
 * change places, and the search ends at the first match instruction reached or at the end of the
 * text.
 */
#include "authoring/pattern.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "authoring/pattern_bytes.h"

namespace kiv::harness::detail {
namespace {

using Op = Pattern::Instruction::Op;

// The set of program positions alive at one text position, each once.
class ThreadList {
 public:
  explicit ThreadList(std::size_t program_size) : seen_(program_size, npos) {}

  // False when `pc` is in the list for `position` already.
  bool add(std::uint32_t pc, std::size_t position) {
    if (seen_[pc] == position) return false;
    seen_[pc] = position;
    pcs_.push_back(pc);
    return true;
  }
  const std::vector<std::uint32_t>& pcs() const { return pcs_; }
  // The marks in seen_ can stay: they are text positions, and the search only moves forward, so an
  // old mark never equals a new position.
  void clear() { pcs_.clear(); }

 private:
  static constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> seen_;
  std::vector<std::uint32_t> pcs_;
};

}  // namespace

bool Pattern::search(std::string_view text) const {
  const std::size_t size = text.size();
  const auto byte_at = [&](std::size_t position) {
    return static_cast<unsigned char>(text[position]);
  };
  ThreadList current(program_.size());
  ThreadList next(program_.size());
  std::vector<std::uint32_t> pending;  // epsilon moves still to follow

  // Adds `pc` and whatever it reaches without reading a byte; true when
  // that reaches a match.
  const auto follow = [&](ThreadList& list, std::uint32_t start, std::size_t position) {
    // An explicit stack on the heap, so long chains of splits and jumps do not deepen the call
    // stack.
    pending.assign(1, start);
    while (!pending.empty()) {
      const std::uint32_t pc = pending.back();
      pending.pop_back();
      // Besides saving work, this ends loops that read nothing, such as the one (^)* compiles to.
      if (!list.add(pc, position)) continue;
      const Instruction& instruction = program_[pc];
      switch (instruction.op) {
        case Op::match:
          return true;
        case Op::jump:
          pending.push_back(instruction.argument);
          break;
        case Op::split:
          pending.push_back(instruction.other);
          pending.push_back(instruction.argument);
          break;
        case Op::text_start:
          // A failed assertion stays marked as seen. Its outcome depends on the position alone, so
          // another path arriving here would fail too.
          if (position == 0) pending.push_back(pc + 1);
          break;
        case Op::text_end:
          if (position == size) pending.push_back(pc + 1);
          break;
        case Op::word_edge:
        case Op::not_word_edge: {
          const bool before = position > 0 && is_word(byte_at(position - 1));
          const bool after = position < size && is_word(byte_at(position));
          // In "ab cd" position 2 lies between b and the space, so the sides differ and \b holds.
          // In an empty text both sides are false, so \B holds.
          if ((before != after) == (instruction.op == Op::word_edge)) pending.push_back(pc + 1);
          break;
        }
        case Op::byte:
        case Op::any:
        case Op::in_class:
          break;  // waits for the next byte
      }
    }
    return false;
  };

  for (std::size_t position = 0;; ++position) {
    // A match may start anywhere: a new thread at every position.
    if (follow(current, 0, position)) return true;
    // Tested after follow(), so that `$` and empty matches count at the end, and before byte_at(),
    // which must not read there.
    if (position == size) return false;
    const unsigned char byte = byte_at(position);
    next.clear();
    for (const std::uint32_t pc : current.pcs()) {
      const Instruction& instruction = program_[pc];
      bool advances = false;
      switch (instruction.op) {
        case Op::byte:
          advances = byte == instruction.argument;
          break;
        case Op::any:
          advances = byte != '\n' && byte != '\r';
          break;
        case Op::in_class:
          advances = has_byte(&classes_[instruction.argument * 4], byte);
          break;
        default:
          break;
      }
      // Survivors go into the other list, because growing the one being walked would invalidate
      // the loop.
      if (advances && follow(next, pc + 1, position + 1)) return true;
    }
    std::swap(current, next);
  }
}

}  // namespace kiv::harness::detail
