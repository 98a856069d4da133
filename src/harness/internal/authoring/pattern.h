// The regular expressions of death checks. A dying process may write
// megabytes to its standard error (a sanitizer report, a verbose log), so
// a match takes time linear in the text and a stack that does not grow
// with it: the pattern is compiled to a program for a machine that runs
// all its alternatives side by side over the text, byte by byte, never
// backtracking.
//
// The syntax is ECMAScript's, on bytes, without what needs backtracking:
// literals and escapes (\t \n \r \v \f \0 \xHH \uHHHH \cX, and a backslash
// before any punctuation), `.` (any byte but \n and \r), classes ([a-z],
// [^...], \d \D \w \W \s \S inside or outside them), `^` and `$` (the
// start and end of the text), \b and \B, groups ((...) and (?:...)),
// alternatives (|), and the quantifiers * + ? {n} {n,} {n,m} with or
// without a lazy `?` (for a search the two are alike). Backreferences and
// lookaround are refused with a message, as are patterns that expand to
// more than a bound number of instructions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kiv::harness::detail {

class Pattern {
 public:
  // The pattern, or why `source` is not one.
  static std::variant<Pattern, std::string> compile(std::string_view source);

  // Whether the pattern matches anywhere in `text`.
  bool search(std::string_view text) const;

  struct Instruction;

 private:
  Pattern() = default;

  std::vector<Instruction> program_;
  // Byte sets of the classes, 256 bits each.
  std::vector<std::uint64_t> classes_;
};

struct Pattern::Instruction {
  enum class Op : std::uint8_t {
    byte,           // the next byte is `argument`
    any,            // the next byte is not \n or \r
    in_class,       // the next byte is in class `argument`
    split,          // go on at `argument` and at `other`
    jump,           // go on at `argument`
    text_start,     // ^
    text_end,       // $
    word_edge,      // \b
    not_word_edge,  // \B
    match,
  };
  Op op = Op::match;
  std::uint32_t argument = 0;
  std::uint32_t other = 0;
};

}  // namespace kiv::harness::detail
