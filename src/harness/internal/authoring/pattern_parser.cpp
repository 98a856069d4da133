/*
 * Reads a pattern by recursive descent into a tree: alternatives hold sequences, sequences hold
 * atoms with their quantifiers, and a group starts again at alternatives one level deeper. The
 * methods share one read offset and one error message. The first error moves the offset to the end
 * of the source, which makes the loops at every level run out, and parse() then returns the
 * message in place of the half-built tree.
 */
#include "authoring/pattern_tree.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "kiv/text/utf8.h"

namespace kiv::harness::detail {
namespace {

// The parser's stack grows with the nesting of groups.
constexpr int max_nesting = 200;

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
      // The counter is wider than a byte: an unsigned char would wrap from 255 to 0 and the loop
      // would not end.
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
      // Not a class escape: the callers go on to read the letter as another kind of escape.
      return std::nullopt;
  }
  if (letter == 'D' || letter == 'W' || letter == 'S') invert(set);
  return set;
}

// Each method starts at at_, the next unread byte, and on success leaves it just past what it
// consumed. Nothing resets at_ or error_, so one object parses its source once.
class Parser {
 public:
  explicit Parser(std::string_view source) : source_(source) {}

  std::variant<PatternNode, std::string> parse() {
    PatternNode node = alternatives(0);
    if (!error_.empty()) return error_;
    // At depth 0 only a ')' can stop the parse early, since alternatives() consumes each '|'
    // itself.
    if (at_ < source_.size()) return problem("an unmatched ')'");
    return node;
  }

 private:
  // Records where at_ stands, so callers step back first when the fault lies in a byte already
  // read. Later calls keep the first message, as they are only consequences of it.
  std::string problem(const std::string& what) {
    if (error_.empty()) error_ = what + " at offset " + std::to_string(at_);
    at_ = source_.size();
    return error_;
  }

  bool done() const { return at_ >= source_.size() || !error_.empty(); }
  // Does not check bounds: at_ must be inside the source, which callers learn from done() or from
  // a comparison with its size.
  char peek() const { return source_[at_]; }

  PatternNode alternatives(int depth) {
    if (depth > max_nesting) {
      problem("groups nested more than " + std::to_string(max_nesting) + " deep");
      return {};
    }
    PatternNode first = sequence(depth);
    if (done() || peek() != '|') return first;
    PatternNode node;
    node.kind = PatternNode::Kind::alternatives;
    node.children.push_back(std::move(first));
    while (!done() && peek() == '|') {
      ++at_;
      // Nothing after the '|' gives a sequence without children, so a| also matches the empty
      // text.
      node.children.push_back(sequence(depth));
    }
    return node;
  }

  PatternNode sequence(int depth) {
    PatternNode node;
    node.kind = PatternNode::Kind::sequence;
    // The '|' or ')' is left unread for alternatives() or group(), which decide whether it belongs
    // there.
    while (!done() && peek() != '|' && peek() != ')') {
      PatternNode item = atom(depth);
      if (!error_.empty()) break;
      quantify(item);
      node.children.push_back(std::move(item));
    }
    return node;
  }

  // A quantifier after the item, if one follows.
  void quantify(PatternNode& item) {
    if (done()) return;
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
        // In a{,3} no number follows the brace, so at_ goes back and the next atom() reads the
        // brace as an ordinary byte.
        if (!counted(min, max)) {
          at_ = start;  // not a quantifier: a literal brace
          return;
        }
        break;
      default:
        return;
    }
    if (!error_.empty()) return;
    // Only a bare assertion is refused. In (^)* the item is the group's sequence, which may be
    // repeated.
    if (item.kind == PatternNode::Kind::text_start || item.kind == PatternNode::Kind::text_end ||
        item.kind == PatternNode::Kind::word_edge ||
        item.kind == PatternNode::Kind::not_word_edge) {
      problem("nothing to repeat");
      return;
    }
    if (!done() && peek() == '?') ++at_;  // lazy: the same for a search
    PatternNode repeat;
    repeat.kind = PatternNode::Kind::repeat;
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
        // Capping at every digit keeps a long number from overflowing. The cap is above the
        // compiler's instruction bound, so an item that emits code is refused there when its count
        // reaches the cap.
        value = std::min<long>(value * 10 + (peek() - '0'), 1'000'000);
        ++at_;
      }
      return static_cast<int>(value);
    };
    const auto low = number();
    if (!low) return false;
    min = max = *low;
    if (!done() && peek() == ',') {
      ++at_;
      const auto high = number();
      // {2} keeps both limits at 2, {2,} has no maximum, and {2,5} ends at 5.
      max = high ? *high : unbounded;
    }
    if (done() || peek() != '}') return false;
    ++at_;
    // The result is still true, because the form is a quantifier: false would make the caller
    // reread the brace as a literal. The caller looks at error_ instead.
    if (max != unbounded && max < min) problem("a repetition whose maximum is below its minimum");
    return true;
  }

  PatternNode atom(int depth) {
    const char character = peek();
    ++at_;
    PatternNode node;
    switch (character) {
      case '.':
        node.kind = PatternNode::Kind::any;
        return node;
      case '^':
        node.kind = PatternNode::Kind::text_start;
        return node;
      case '$':
        node.kind = PatternNode::Kind::text_end;
        return node;
      case '[':
        return bracket();
      case '(':
        return group(depth);
      case '*':
      case '+':
      case '?':
        // Back to the quantifier, so that the message gives its offset. It is reached at the start
        // of a sequence or after another quantifier, as in a**.
        --at_;
        problem("nothing to repeat");
        return node;
      case '\\':
        return escape();
      default:
        // One byte to a node, so a quantifier binds to the last byte alone: ab* repeats only the
        // b.
        node.kind = PatternNode::Kind::bytes;
        node.text.push_back(character);
        return node;
    }
  }

  PatternNode group(int depth) {
    if (!done() && peek() == '?') {
      // Both kinds of group give the same tree, since a search reports only whether there is a
      // match and no captures.
      if (at_ + 1 < source_.size() && source_[at_ + 1] == ':') {
        at_ += 2;
      } else {
        --at_;
        problem("lookaround and named groups are not supported");
        return {};
      }
    }
    PatternNode inner = alternatives(depth + 1);
    if (!error_.empty()) return inner;
    if (done() || peek() != ')') {
      problem("an unmatched '('");
      return inner;
    }
    ++at_;
    return inner;
  }

  // The byte or bytes an escape outside a class stands for.
  PatternNode escape() {
    PatternNode node;
    if (done()) {
      problem("a pattern that ends with a backslash");
      return node;
    }
    const char letter = peek();
    ++at_;
    // Must come before escaped_character(), which refuses letters it has no character for.
    if (const auto set = class_escape(letter)) {
      node.kind = PatternNode::Kind::set;
      node.set = *set;
      return node;
    }
    if (letter == 'b' || letter == 'B') {
      node.kind = letter == 'b' ? PatternNode::Kind::word_edge : PatternNode::Kind::not_word_edge;
      return node;
    }
    if (letter >= '1' && letter <= '9') {
      --at_;
      problem("backreferences are not supported");
      return node;
    }
    const auto code = escaped_character(letter);
    if (!code) return node;
    // All bytes of the character go into one node, so a quantifier after the escape repeats them
    // together.
    node.kind = PatternNode::Kind::bytes;
    // The text is UTF-8: a \u escape of a surrogate, which no UTF-8 text
    // holds, matches the replacement character.
    text::append_utf8(node.text, static_cast<char32_t>(*code));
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
          // The remainder drops the letter's case: J is 74 and j is 106, and both give 10, the
          // newline.
          return static_cast<std::uint32_t>(source_[at_++] % 32);
        }
        break;
      default:
        // A backslash makes any punctuation literal.
        if (!is_word(static_cast<unsigned char>(letter))) return static_cast<unsigned char>(letter);
        break;
    }
    // The letter has been read already; stepping back makes the offset point at it.
    --at_;
    problem(std::string("an unknown escape '\\") + letter + "'");
    return std::nullopt;
  }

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
      // \x41 gives 4, then 4 * 16 + 1 = 65. Only the last digit returns, so a shorter run falls
      // through to the error.
      if (i == count - 1) return value;
    }
    problem("an escape without its " + std::to_string(count) + " hexadecimal digits");
    return std::nullopt;
  }

  // A ']' right after the opening closes the class, so [] matches no byte and [^] matches every
  // byte.
  PatternNode bracket() {
    PatternNode node;
    node.kind = PatternNode::Kind::set;
    bool negated = false;
    if (!done() && peek() == '^') {
      negated = true;
      ++at_;
    }
    while (!done() && peek() != ']') {
      const auto first = class_member(node.set);
      // No byte means a class escape, already added to the set, or an error. Either way the loop
      // condition decides what follows, and after an error it ends the loop.
      if (!first || done()) continue;
      // A range, unless the dash ends the class.
      if (peek() == '-' && at_ + 1 < source_.size() && source_[at_ + 1] != ']') {
        ++at_;
        // Takes the bytes of a class escape found where the range should end. They are merged in
        // below, so [a-\d] holds a, the dash and the digits.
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
    // Inverting has to wait until all members are in. A negated class therefore takes in line ends
    // too: [^a] matches \n, which `.` does not.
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
    // Inside a class \b is the backspace character; outside one, escape() reads it as a word edge.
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

}  // namespace

std::variant<PatternNode, std::string> parse_pattern(std::string_view source) {
  return Parser(source).parse();
}

}  // namespace kiv::harness::detail
