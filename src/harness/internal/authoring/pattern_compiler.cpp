/*
 * Turns the parsed tree of a pattern into the flat program that the search runs. compile() hands a
 * parse error on as it is; otherwise an emitter walks the tree depth first and appends
 * instructions to the new pattern's own vectors, where control falls through from one instruction
 * to the next. The targets of splits and forward jumps are filled in once the code they lead past
 * has been written.
 */
#include "authoring/pattern.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "authoring/pattern_tree.h"

namespace kiv::harness::detail {
namespace {

// The program grows with the counted repetitions.
constexpr std::size_t max_program = 100'000;

using Op = Pattern::Instruction::Op;

class Emitter {
 public:
  Emitter(std::vector<Pattern::Instruction>& program, std::vector<std::uint64_t>& classes)
      : program_(program), classes_(classes) {}

  // False once the program has passed its bound. The test runs on entry to a node, so a repetition
  // that adds instructions stops soon after the bound instead of unrolling to its end; compile()
  // tests again for what the last node added.
  bool emit(const PatternNode& node) {
    if (program_.size() > max_program) return false;
    switch (node.kind) {
      case PatternNode::Kind::empty:
        return true;
      case PatternNode::Kind::bytes:
        // The cast keeps bytes from 0x80 up in 128 to 255; a negative char would widen to a number
        // that no byte of the text equals.
        for (const char byte : node.text) add(Op::byte, static_cast<unsigned char>(byte));
        return true;
      case PatternNode::Kind::any:
        add(Op::any);
        return true;
      case PatternNode::Kind::set:
        // Four words make a class, so with 8 words stored the new one has index 2. The index has
        // to be taken before the insert.
        add(Op::in_class, static_cast<std::uint32_t>(classes_.size() / 4));
        classes_.insert(classes_.end(), node.set.begin(), node.set.end());
        return true;
      case PatternNode::Kind::sequence:
        for (const PatternNode& child : node.children) {
          if (!emit(child)) return false;
        }
        return true;
      case PatternNode::Kind::alternatives:
        return alternatives(node.children, 0);
      case PatternNode::Kind::repeat:
        return repeat(node);
      case PatternNode::Kind::text_start:
        add(Op::text_start);
        return true;
      case PatternNode::Kind::text_end:
        add(Op::text_end);
        return true;
      case PatternNode::Kind::word_edge:
        add(Op::word_edge);
        return true;
      case PatternNode::Kind::not_word_edge:
        add(Op::not_word_edge);
        return true;
    }
    return true;
  }

 private:
  std::uint32_t add(Op op, std::uint32_t argument = 0, std::uint32_t other = 0) {
    program_.push_back({op, argument, other});
    return static_cast<std::uint32_t>(program_.size() - 1);
  }
  std::uint32_t here() const { return static_cast<std::uint32_t>(program_.size()); }

  // split first, rest; first; jump end; rest...
  bool alternatives(const std::vector<PatternNode>& children, std::size_t from) {
    // a|b|c becomes 0 split(1,3), 1 a, 2 jump 7, 3 split(4,6), 4 b, 5 jump 7, 6 c. Targets are set
    // through indices because add() may move the vector's elements.
    std::vector<std::uint32_t> jumps;
    for (std::size_t i = from; i < children.size(); ++i) {
      const bool last = i + 1 == children.size();
      const std::uint32_t split = last ? 0 : add(Op::split);
      if (!last) program_[split].argument = here();
      if (!emit(children[i])) return false;
      if (!last) {
        jumps.push_back(add(Op::jump));
        program_[split].other = here();
      }
    }
    for (const std::uint32_t jump : jumps) program_[jump].argument = here();
    return true;
  }

  // a{2,4} becomes 0 a, 1 a, 2 split(3,6), 3 a, 4 split(5,6), 5 a, each split leaving for the
  // common end. {0} emits nothing and so matches the empty text.
  bool repeat(const PatternNode& node) {
    const PatternNode& child = node.children.front();
    for (int i = 0; i < node.min; ++i) {
      if (!emit(child)) return false;
    }
    if (node.max == unbounded) {
      const std::uint32_t loop = add(Op::split);
      program_[loop].argument = here();
      if (!emit(child)) return false;
      add(Op::jump, loop);
      program_[loop].other = here();
      return true;
    }
    std::vector<std::uint32_t> exits;
    for (int i = node.min; i < node.max; ++i) {
      const std::uint32_t split = add(Op::split);
      program_[split].argument = here();
      exits.push_back(split);
      if (!emit(child)) return false;
    }
    for (const std::uint32_t split : exits) program_[split].other = here();
    return true;
  }

  std::vector<Pattern::Instruction>& program_;
  std::vector<std::uint64_t>& classes_;
};

}  // namespace

std::variant<Pattern, std::string> Pattern::compile(std::string_view source) {
  auto parsed = parse_pattern(source);
  if (auto* error = std::get_if<std::string>(&parsed)) return std::move(*error);
  Pattern pattern;
  if (!Emitter(pattern.program_, pattern.classes_).emit(std::get<PatternNode>(parsed)) ||
      pattern.program_.size() > max_program) {
    return "a pattern that expands to more than " + std::to_string(max_program) + " instructions";
  }
  // Targets at the end of the code land here, and each instruction that falls through has a
  // successor, which the search relies on when it goes to pc + 1.
  pattern.program_.push_back({Op::match, 0, 0});
  return pattern;
}

}  // namespace kiv::harness::detail
