/*
 * Compiles a regular expression into a small program and tells whether it matches anywhere in a
 * text. Parser turns the source into a tree of Nodes or an error message, Emitter flattens the
 * tree into instructions and byte classes, and Pattern::search runs the program. The search keeps
 * the set of live program positions and moves them all forward one byte at a time, so it never
 * goes back in the text, and its work is bounded by program size times text length. Matching is by
 * byte, not by character.
 */
#include "authoring/pattern.h"

#include <array>
#include <limits>
#include <optional>
#include <utility>

namespace kiv::harness::detail {
namespace {

// Limits on what a pattern may ask for: the stack of the parser grows with
// the nesting, the program with the counted repetitions.
constexpr int max_nesting = 200;
// emit() tests the size on entry to each node and compile() once more at the end, so nested counts
// stop early: (a{1000}){1000} asks for a million instructions and is given up just past this
// limit.
constexpr std::size_t max_program = 100'000;
// Cannot be mistaken for a parsed count, which is never negative.
constexpr int unbounded = -1;

using ByteSet = std::array<std::uint64_t, 4>;

// One bit per byte value in four 64-bit words: 'A' is 65, so it sets bit 1 of word 1.
void add_byte(ByteSet& set, unsigned char byte) {
  set[byte / 64] |= std::uint64_t{1} << (byte % 64);
}

void add_range(ByteSet& set, unsigned char first, unsigned char last) {
  // The counter is wider than a byte on purpose: with last at 255, an unsigned char would wrap to
  // 0 and the loop would not end.
  for (unsigned byte = first; byte <= last; ++byte) add_byte(set, static_cast<unsigned char>(byte));
}

// Takes a bare pointer because a compiled pattern keeps its classes as one flat run of words, four
// to a class.
bool has_byte(const std::uint64_t* set, unsigned char byte) {
  return (set[byte / 64] >> (byte % 64) & 1) != 0;
}

void invert(ByteSet& set) {
  for (std::uint64_t& word : set) word = ~word;
}

// Word bytes are ASCII only, whatever the locale. A byte from 0x80 up is no word byte, which also
// decides where \b sees an edge.
bool is_word(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '_';
}

// \d \w \s and their complements, as byte sets.
std::optional<ByteSet> class_escape(char letter) {
  ByteSet set{};
  switch (letter) {
    case 'd':
    case 'D':
      add_range(set, '0', '9');
      break;
    case 'w':
    case 'W':
      for (unsigned byte = 0; byte < 256; ++byte) {
        if (is_word(static_cast<unsigned char>(byte)))
          add_byte(set, static_cast<unsigned char>(byte));
      }
      break;
    case 's':
    case 'S':
      for (const char space : {' ', '\t', '\n', '\v', '\f', '\r'}) {
        add_byte(set, static_cast<unsigned char>(space));
      }
      break;
    default:
      return std::nullopt;
  }
  // The complement is taken over all 256 byte values, so \D and \W also accept a line feed and the
  // bytes of a multi-byte character.
  if (letter == 'D' || letter == 'W' || letter == 'S') invert(set);
  return set;
}

// A parsed pattern.
struct Node {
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
  // For a repeat, whose single child is the repeated item: min copies are required and max - min
  // more are optional.
  int min = 0;
  int max = 0;  // or unbounded
  std::vector<Node> children;
};

// A recursive descent parser: alternatives() calls sequence(), which calls atom(), which comes
// back to alternatives() for a group. An error is not thrown but kept in error_, and done() is
// true from then on, so every loop winds down by itself. peek() does not check the range and needs
// done() to be false first.
class Parser {
 public:
  explicit Parser(std::string_view source) : source_(source) {}

  std::variant<Node, std::string> parse() {
    Node node = alternatives(0);
    if (!error_.empty()) return error_;
    // Only a ')' can be left here: sequence() stops at '|' or ')', and alternatives() consumes
    // each '|'.
    if (at_ < source_.size()) return problem("an unmatched ')'");
    return node;
  }

 private:
  // Keeps the first error only, so callers may report a follow-up problem without hiding the
  // cause. The offset is taken before at_ moves to the end, which is why some callers step back
  // first: for a** the message names offset 2.
  std::string problem(const std::string& what) {
    if (error_.empty()) error_ = what + " at offset " + std::to_string(at_);
    at_ = source_.size();
    return error_;
  }

  bool done() const { return at_ >= source_.size() || !error_.empty(); }
  char peek() const { return source_[at_]; }

  Node alternatives(int depth) {
    // The outermost call has depth 0 and each group adds one, so 200 nested groups are accepted
    // and the 201st is reported.
    if (depth > max_nesting) {
      problem("groups nested more than " + std::to_string(max_nesting) + " deep");
      return {};
    }
    Node first = sequence(depth);
    if (done() || peek() != '|') return first;
    Node node;
    node.kind = Node::Kind::alternatives;
    node.children.push_back(std::move(first));
    while (!done() && peek() == '|') {
      ++at_;
      // A branch may be empty, as in a|, and is then a sequence without children that matches the
      // empty text.
      node.children.push_back(sequence(depth));
    }
    return node;
  }

  Node sequence(int depth) {
    Node node;
    node.kind = Node::Kind::sequence;
    while (!done() && peek() != '|' && peek() != ')') {
      Node item = atom(depth);
      if (!error_.empty()) break;
      quantify(item);
      node.children.push_back(std::move(item));
    }
    return node;
  }

  // A quantifier after the item, if one follows.
  void quantify(Node& item) {
    if (done()) return;
    // These starting values are those of '*'; the other quantifiers change what differs.
    int min = 0;
    int max = unbounded;
    const std::size_t start = at_;
    switch (peek()) {
      case '*':
        ++at_;
        break;
      case '+':
        min = 1;
        ++at_;
        break;
      case '?':
        max = 1;
        ++at_;
        break;
      case '{':
        // On false the item stays unrepeated and at_ goes back to the brace, which the next atom()
        // reads as an ordinary character. So a{x} and a{,3} match those very characters.
        if (!counted(min, max)) {
          at_ = start;  // not a quantifier: a literal brace
          return;
        }
        break;
      default:
        return;
    }
    // counted() also returns true after reporting a maximum below the minimum, so the error has to
    // be looked for here.
    if (!error_.empty()) return;
    if (item.kind == Node::Kind::text_start || item.kind == Node::Kind::text_end ||
        item.kind == Node::Kind::word_edge || item.kind == Node::Kind::not_word_edge) {
      problem("nothing to repeat");
      return;
    }
    if (!done() && peek() == '?') ++at_;  // lazy: the same for a search
    Node repeat;
    repeat.kind = Node::Kind::repeat;
    repeat.min = min;
    repeat.max = max;
    repeat.children.push_back(std::move(item));
    item = std::move(repeat);
  }

  // {n}, {n,}, {n,m}; false when the brace starts no such form.
  bool counted(int& min, int& max) {
    ++at_;  // {
    const auto number = [&]() -> std::optional<int> {
      if (done() || peek() < '0' || peek() > '9') return std::nullopt;
      long value = 0;
      while (!done() && peek() >= '0' && peek() <= '9') {
        // Capping after every digit keeps the value from overflowing however many digits follow. A
        // capped count is still far above max_program, so a{99999999999} is refused when it is
        // emitted.
        value = std::min<long>(value * 10 + (peek() - '0'), 1'000'000);
        ++at_;
      }
      return static_cast<int>(value);
    };
    const auto low = number();
    if (!low) return false;
    // With {3} both ends stay 3; {3,} then makes the maximum unbounded and {3,5} makes it 5.
    min = max = *low;
    if (!done() && peek() == ',') {
      ++at_;
      const auto high = number();
      max = high ? *high : unbounded;
    }
    if (done() || peek() != '}') return false;
    ++at_;
    if (max != unbounded && max < min) problem("a repetition whose maximum is below its minimum");
    return true;
  }

  // Needs a character to read, and consumes it before the switch, so bracket(), group() and
  // escape() start just after their opening character. '|' and ')' do not get here because
  // sequence() stops at them; '{', '}' and ']' fall to the default and are literal.
  Node atom(int depth) {
    const char character = peek();
    ++at_;
    Node node;
    switch (character) {
      case '.':
        node.kind = Node::Kind::any;
        return node;
      case '^':
        node.kind = Node::Kind::text_start;
        return node;
      case '$':
        node.kind = Node::Kind::text_end;
        return node;
      case '[':
        return bracket();
      case '(':
        return group(depth);
      case '*':
      case '+':
      case '?':
        --at_;
        problem("nothing to repeat");
        return node;
      case '\\':
        return escape();
      default:
        node.kind = Node::Kind::bytes;
        node.text.push_back(character);
        return node;
    }
  }

  // Nothing is captured, so ( and (?: give the same tree: the inner node itself, which a
  // quantifier after the ')' then repeats as a whole.
  Node group(int depth) {
    if (!done() && peek() == '?') {
      if (at_ + 1 < source_.size() && source_[at_ + 1] == ':') {
        at_ += 2;
      } else {
        // Steps back from the '?' so that the offset in the message is that of the '('.
        --at_;
        problem("lookaround and named groups are not supported");
        return {};
      }
    }
    Node inner = alternatives(depth + 1);
    if (!error_.empty()) return inner;
    if (done() || peek() != ')') {
      problem("an unmatched '('");
      return inner;
    }
    ++at_;
    return inner;
  }

  // The byte or bytes an escape outside a class stands for.
  Node escape() {
    Node node;
    if (done()) {
      problem("a pattern that ends with a backslash");
      return node;
    }
    const char letter = peek();
    ++at_;
    if (const auto set = class_escape(letter)) {
      node.kind = Node::Kind::set;
      node.set = *set;
      return node;
    }
    // Here b is a word edge; inside brackets class_member() reads it as a backspace.
    if (letter == 'b' || letter == 'B') {
      node.kind = letter == 'b' ? Node::Kind::word_edge : Node::Kind::not_word_edge;
      return node;
    }
    if (letter >= '1' && letter <= '9') {
      --at_;
      problem("backreferences are not supported");
      return node;
    }
    const auto code = escaped_character(letter);
    if (!code) return node;
    node.kind = Node::Kind::bytes;
    // The escape names a code point, matched as its UTF-8 bytes: \xE9 outside brackets becomes the
    // two bytes C3 A9, while inside brackets it is the single byte E9.
    append_utf8(node.text, *code);
    return node;
  }

  // \t \n ... \xHH \uHHHH \cX and identity escapes: the code point.
  std::optional<std::uint32_t> escaped_character(char letter) {
    switch (letter) {
      case 't':
        return '\t';
      case 'n':
        return '\n';
      case 'r':
        return '\r';
      case 'v':
        return '\v';
      case 'f':
        return '\f';
      case '0':
        return 0;
      case 'x':
        return hex_digits(2);
      case 'u':
        return hex_digits(4);
      case 'c':
        if (!done() && ((peek() >= 'a' && peek() <= 'z') || (peek() >= 'A' && peek() <= 'Z'))) {
          // The remainder drops the letter's case: 'J' is 74 and 'j' is 106, and both give 10, a
          // line feed.
          return static_cast<std::uint32_t>(source_[at_++] % 32);
        }
        break;
      default:
        // A backslash makes any punctuation literal.
        if (!is_word(static_cast<unsigned char>(letter))) return static_cast<unsigned char>(letter);
        break;
    }
    // Back onto the letter, so that the message gives its offset.
    --at_;
    problem(std::string("an unknown escape '\\") + letter + "'");
    return std::nullopt;
  }

  // Takes exactly `count` digits and returns from within the loop at the last one, so falling out
  // of the loop means that a digit was missing. \x41 gives 4 * 16 + 1 = 65.
  std::optional<std::uint32_t> hex_digits(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (done()) break;
      const char digit = peek();
      int nibble = -1;
      if (digit >= '0' && digit <= '9') nibble = digit - '0';
      if (digit >= 'a' && digit <= 'f') nibble = digit - 'a' + 10;
      if (digit >= 'A' && digit <= 'F') nibble = digit - 'A' + 10;
      if (nibble < 0) break;
      value = value * 16 + static_cast<std::uint32_t>(nibble);
      ++at_;
      if (i == count - 1) return value;
    }
    problem("an escape without its " + std::to_string(count) + " hexadecimal digits");
    return std::nullopt;
  }

  static void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | code >> 6));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | code >> 12));
      out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  Node bracket() {
    Node node;
    node.kind = Node::Kind::set;
    bool negated = false;
    if (!done() && peek() == '^') {
      negated = true;
      ++at_;
    }
    // A ']' closes the class even as its first member, so [] holds no byte and matches nothing,
    // while [^] matches any byte, line feeds included.
    while (!done() && peek() != ']') {
      const auto first = class_member(node.set);
      // A class escape has already been added to the set, and after an error or at the end of the
      // source the loop condition ends the loop.
      if (!first || done()) continue;
      // A range, unless the dash ends the class.
      if (peek() == '-' && at_ + 1 < source_.size() && source_[at_ + 1] != ']') {
        ++at_;
        // A set of its own, because the range's end may turn out to be a class escape: [a-\d] then
        // means 'a', '-' and the digits.
        ByteSet ignored{};
        const auto last = class_member(ignored);
        if (!last) {
          // A class escape cannot end a range: the dash is literal.
          add_byte(node.set, *first);
          add_byte(node.set, '-');
          node.set = merge(node.set, ignored);
          continue;
        }
        if (*last < *first) {
          problem("a class range out of order");
          return node;
        }
        add_range(node.set, *first, *last);
      } else {
        add_byte(node.set, *first);
      }
    }
    if (done()) {
      problem("an unmatched '['");
      return node;
    }
    ++at_;  // ]
    // Inverted once all members are in, so that the negation covers the whole class.
    if (negated) invert(node.set);
    return node;
  }

  static ByteSet merge(ByteSet set, const ByteSet& more) {
    for (std::size_t word = 0; word < set.size(); ++word) set[word] |= more[word];
    return set;
  }

  // One member of a class: its byte, or none when it was a class escape
  // (then added to `set`).
  std::optional<unsigned char> class_member(ByteSet& set) {
    const char character = peek();
    ++at_;
    if (character != '\\') return static_cast<unsigned char>(character);
    if (done()) {
      problem("a pattern that ends with a backslash");
      return std::nullopt;
    }
    const char letter = peek();
    ++at_;
    if (const auto escape_set = class_escape(letter)) {
      set = merge(set, *escape_set);
      return std::nullopt;
    }
    if (letter == 'b') return '\b';
    if (letter == '-') return '-';
    const auto code = escaped_character(letter);
    if (!code) return std::nullopt;
    if (*code > 0xFF) {
      problem("a class member beyond one byte");
      return std::nullopt;
    }
    return static_cast<unsigned char>(*code);
  }

  std::string_view source_;
  std::size_t at_ = 0;
  std::string error_;
};

using Op = Pattern::Instruction::Op;

// Appends instructions for a tree to the pattern's own vectors. The targets of a split or jump lie
// ahead when it is added, so they are filled in later through its index; a reference would not
// survive the vector growing.
class Emitter {
 public:
  Emitter(std::vector<Pattern::Instruction>& program, std::vector<std::uint64_t>& classes)
      : program_(program), classes_(classes) {}

  bool emit(const Node& node) {
    if (program_.size() > max_program) return false;
    switch (node.kind) {
      case Node::Kind::empty:
        return true;
      case Node::Kind::bytes:
        for (const char byte : node.text) add(Op::byte, static_cast<unsigned char>(byte));
        return true;
      case Node::Kind::any:
        add(Op::any);
        return true;
      case Node::Kind::set:
        // The argument counts classes, not words: the third class starts at word 8 and gets number
        // 2, which search() multiplies by 4 again.
        add(Op::in_class, static_cast<std::uint32_t>(classes_.size() / 4));
        classes_.insert(classes_.end(), node.set.begin(), node.set.end());
        return true;
      case Node::Kind::sequence:
        for (const Node& child : node.children) {
          if (!emit(child)) return false;
        }
        return true;
      case Node::Kind::alternatives:
        return alternatives(node.children, 0);
      case Node::Kind::repeat:
        return repeat(node);
      case Node::Kind::text_start:
        add(Op::text_start);
        return true;
      case Node::Kind::text_end:
        add(Op::text_end);
        return true;
      case Node::Kind::word_edge:
        add(Op::word_edge);
        return true;
      case Node::Kind::not_word_edge:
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
  bool alternatives(const std::vector<Node>& children, std::size_t from) {
    // For a|b|c this gives 0 split 1,3; 1 a; 2 jump 7; 3 split 4,6; 4 b; 5 jump 7; 6 c. The jumps
    // wait in this list until the end of the last branch is known.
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

  bool repeat(const Node& node) {
    const Node& child = node.children.front();
    for (int i = 0; i < node.min; ++i) {
      if (!emit(child)) return false;
    }
    if (node.max == unbounded) {
      // The jump back goes to the split, which decides anew whether to go round again. a{2,} gives
      // 0 a; 1 a; 2 split 3,5; 3 a; 4 jump 2.
      const std::uint32_t loop = add(Op::split);
      program_[loop].argument = here();
      if (!emit(child)) return false;
      add(Op::jump, loop);
      program_[loop].other = here();
      return true;
    }
    // Each optional copy has a split before it that can leave for the common end. a{1,3} gives 0
    // a; 1 split 2,5; 2 a; 3 split 4,5; 4 a.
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

// The set of program positions alive at one text position, each once.
class ThreadList {
 public:
  explicit ThreadList(std::size_t program_size) : seen_(program_size, npos) {}

  // False when `pc` is in the list for `position` already.
  bool add(std::uint32_t pc, std::size_t position) {
    // Besides keeping the list short, this ends loops that read no byte, such as the one (a*)*
    // compiles to. seen_ holds the last position each pc was added for, and positions only grow
    // during a search, so clear() can leave the old marks in place.
    if (seen_[pc] == position) return false;
    seen_[pc] = position;
    pcs_.push_back(pc);
    return true;
  }
  const std::vector<std::uint32_t>& pcs() const { return pcs_; }
  void clear() { pcs_.clear(); }

 private:
  static constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> seen_;
  std::vector<std::uint32_t> pcs_;
};

}  // namespace

std::variant<Pattern, std::string> Pattern::compile(std::string_view source) {
  auto parsed = Parser(source).parse();
  if (auto* error = std::get_if<std::string>(&parsed)) return std::move(*error);
  Pattern pattern;
  // The second test is needed because emit() checks before a node adds its instructions, so the
  // last node can still pass the limit.
  if (!Emitter(pattern.program_, pattern.classes_).emit(std::get<Node>(parsed)) ||
      pattern.program_.size() > max_program) {
    return "a pattern that expands to more than " + std::to_string(max_program) + " instructions";
  }
  // Must come last: branches and repetitions that end the pattern point one past the emitted code,
  // and that is where this instruction lands.
  pattern.program_.push_back({Op::match, 0, 0});
  return pattern;
}

// Answers only whether there is a match, not where. For ab in xab, position 1 starts a thread that
// reads 'a', position 2 moves it over 'b', and it reaches the match instruction at position 3.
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
    // An explicit stack instead of recursion, so a long chain of splits does not use up the call
    // stack. The vector is shared between calls to save allocations and is reset here.
    pending.assign(1, start);
    while (!pending.empty()) {
      const std::uint32_t pc = pending.back();
      pending.pop_back();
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
          // An assertion that holds passes the thread on without reading; one that fails lets it
          // end here. '^' holds only at position 0 and '$' only at the very end, not at line
          // breaks.
          if (position == 0) pending.push_back(pc + 1);
          break;
        case Op::text_end:
          if (position == size) pending.push_back(pc + 1);
          break;
        case Op::word_edge:
        case Op::not_word_edge: {
          // Beyond either end of the text counts as no word byte, so \b holds before a leading
          // letter, and in an empty text \B holds and \b does not.
          const bool before = position > 0 && is_word(byte_at(position - 1));
          const bool after = position < size && is_word(byte_at(position));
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
    // Tested after follow(), so that the end of the text gets its turn too: an empty text, or a
    // pattern such as $, can still match there.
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
        // Jumps, splits and assertions stay in the list but were already followed when they were
        // added, so they read nothing.
        default:
          break;
      }
      if (advances && follow(next, pc + 1, position + 1)) return true;
    }
    // The threads waiting at position + 1 become the current ones, and the next round adds a fresh
    // start to the same list, where a position already present is not added again.
    std::swap(current, next);
  }
}

}  // namespace kiv::harness::detail
