// The filter expressions of --filter-expr, which select cases by what they
// are rather than by a piece of their name:
//
//   name(GLOB)     the whole name matches the glob (plan/glob.h)
//   name(/REGEX/)  the name contains a match of the regular expression
//                  (the death checks' patterns, authoring/pattern.h)
//   exact(NAME)    the name is NAME
//   tag(T)         the case has the tag T
//   kind(K)        the case's kind is K: unit, integration, doc or other
//   file(GLOB)     the case's source path, as the reports show it, matches
//   ignored()      the case is marked ignored
//
// combined with `not` or `!` (binding tightest), `and` or `&`, `or` or `|`
// (loosest) and parentheses; spaces between them are free. A selector's
// argument is everything between its parentheses as written, spaces too; a
// backslash takes the next byte as it is, so `\)` is a `)` of the
// argument. A regular expression runs from its `/` to the next `/` without
// a backslash before it.
//
// Parsing takes time linear in the expression, and so does each case's
// test (but for the globs and patterns, each linear in the name times its
// own length); nesting goes at most `max_depth` deep, so that neither uses
// a stack that grows with the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "authoring/pattern.h"
#include "config/harness_error.h"
#include "config/slices.h"
#include "kiv/harness/test_case.h"
#include "plan/glob.h"

namespace kiv::harness::detail {

class FilterExpression {
 public:
  static constexpr std::size_t max_depth = 100;

  struct Error {
    std::size_t position = 0;  // 1 for the first byte of the expression
    std::string message;
  };

  static std::variant<FilterExpression, Error> parse(std::string_view text);

  bool matches(const TestCase& test) const;

  // One step of the expression in postfix order: a selector pushes its
  // answer, an operator takes its operands' answers and pushes its own.
  struct Step {
    enum class Op : std::uint8_t {
      name_glob,
      name_pattern,
      exact,
      tag,
      kind,
      file_glob,
      ignored,
      negate,
      all,  // and over `operands` answers
      any,  // or over `operands` answers
    };
    Op op = Op::ignored;
    std::uint32_t argument = 0;  // the index of its glob, pattern or text; the kind
    std::uint32_t operands = 0;
  };

 private:
  friend class FilterExpressionParser;
  FilterExpression() = default;

  std::vector<Step> steps_;
  std::vector<Glob> globs_;
  std::vector<Pattern> patterns_;
  std::vector<std::string> texts_;
  std::size_t deepest_stack_ = 0;
};

// The expression of --filter-expr, none without one, or the usage error
// that says where and why it is not one.
std::variant<std::optional<FilterExpression>, HarnessError> filter_expression_of(
    const PlanSettings& settings);

}  // namespace kiv::harness::detail
