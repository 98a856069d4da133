/*
 * Compiles the text of a filter expression into a flat list of postfix steps, then answers that
 * list for one case at a time. The parser reads the text once from left to right and appends each
 * step after its operands, while globs, patterns and texts go to tables that the steps refer to by
 * index. Matching walks the steps with a stack of answers and needs no recursion. The first error
 * ends the parse, and filter_expression_of turns it into a usage error with its position.
 */
#include "plan/filter_expression.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "kiv/text/quote.h"

namespace kiv::harness::detail {
namespace {

using Op = FilterExpression::Step::Op;

// A name's index here becomes the argument of Op::kind, which matches() compares with the numeric
// value of the case's kind. The order must therefore stay that of the kind enumeration: `doc` is
// stored as 2.
constexpr std::string_view kind_names[] = {"unit", "integration", "doc", "other"};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// `text` with each backslash dropped and the byte after it kept.
std::string unescaped(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash with nothing after it is kept as a plain byte, so the read below stays inside
    // the text.
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain;
}

}  // namespace

// Recursive descent over the grammar
//   any := all (("or" | "|") all)*
//   all := unary (("and" | "&") unary)*
//   unary := ("not" | "!") unary | "(" any ")" | selector
// writing the steps in postfix order. Every error stops the parse.
class FilterExpressionParser {
 public:
  explicit FilterExpressionParser(std::string_view text) : text_(text) {}

  std::variant<FilterExpression, FilterExpression::Error> parse() {
    skip_spaces();
    if (at_ == text_.size()) return FilterExpression::Error{1, "the expression is empty"};
    // Each path that returns false has gone through fail(), so error_ holds a value here.
    if (!parse_any(0)) return std::move(*error_);
    skip_spaces();
    // parse_any stops at the first thing that cannot continue a list, such as the stray `)` in
    // `ignored())`, without calling it an error itself.
    if (at_ != text_.size()) {
      fail(at_, "expected `and`, `or` or the end of the expression");
      return std::move(*error_);
    }
    return std::move(made_);
  }

 private:
  // Returns false so that a caller can write `return fail(...)`. Offsets count from 0 in the
  // parser and from 1 in the error. An error already recorded is kept.
  bool fail(std::size_t offset, std::string message) {
    if (!error_) error_ = FilterExpression::Error{offset + 1, std::move(message)};
    return false;
  }

  void skip_spaces() {
    while (at_ < text_.size() && is_space(text_[at_])) ++at_;
  }

  // The word at the current place, without taking it.
  std::string_view peek_word() const {
    std::size_t end = at_;
    while (end < text_.size() && is_word_byte(text_[end])) ++end;
    return text_.substr(at_, end - at_);
  }

  // Takes the operator written as `word` or `symbol`, if it comes next.
  bool take_operator(std::string_view word, char symbol) {
    skip_spaces();
    if (at_ < text_.size() && text_[at_] == symbol) {
      ++at_;
      return true;
    }
    // The whole run of letters is compared, so `order` is not read as `or` followed by `der`,
    // while `not(` still gives `not`.
    if (peek_word() == word) {
      at_ += word.size();
      return true;
    }
    return false;
  }

  // Each `not` and each `(` costs one level, and lists and selectors cost none. Depths 0 to 99
  // pass, so the hundred and first nested level fails. This bounds the recursion of parse_unary.
  bool deeper(std::size_t depth, std::size_t offset) {
    if (depth < FilterExpression::max_depth) return true;
    return fail(offset, "the expression nests more than " +
                            std::to_string(FilterExpression::max_depth) + " deep");
  }

  // Appends a step and follows how high the stack of answers will stand in matches() after it.
  void emit(Op op, std::uint32_t argument = 0, std::uint32_t operands = 0) {
    made_.steps_.push_back({op, argument, operands});
    if (op == Op::all || op == Op::any) {
      // A list step takes its operands' answers and pushes one: three operands lower the stack by
      // 2. A negation replaces the top answer, so it changes nothing.
      stack_ -= operands - 1;
    } else if (op != Op::negate) {
      made_.deepest_stack_ = std::max(made_.deepest_stack_, ++stack_);
    }
  }

  // Serves both list levels: the operands of an `or` list are `and` lists, and those of an `and`
  // list are unary terms. That gives `and` the tighter binding: `a or b and c`, with selectors for
  // the letters, becomes a, b, c, all over 2, any over 2.
  bool parse_list(Op op, std::string_view word, char symbol, std::size_t depth) {
    std::uint32_t operands = 1;
    const auto operand = [&] {
      return op == Op::any ? parse_list(Op::all, "and", '&', depth) : parse_unary(depth);
    };
    if (!operand()) return false;
    while (take_operator(word, symbol)) {
      if (!operand()) return false;
      ++operands;
    }
    // A single operand already left its answer on the stack, so it needs no list step.
    if (operands > 1) emit(op, 0, operands);
    return true;
  }

  bool parse_any(std::size_t depth) { return parse_list(Op::any, "or", '|', depth); }

  bool parse_unary(std::size_t depth) {
    skip_spaces();
    if (at_ == text_.size()) return fail(at_, "expected a selector, `not` or `(`");
    const std::size_t start = at_;
    if (take_operator("not", '!')) {
      // The operand is one unary term, not a list, so `not a and b` negates only a. The negate
      // step is written after it, as postfix order requires.
      if (!deeper(depth, start) || !parse_unary(depth + 1)) return false;
      emit(Op::negate);
      return true;
    }
    // Reading this byte is in range: the end was ruled out above, and an operator that is not
    // taken leaves the place unchanged because the spaces were already skipped.
    if (text_[at_] == '(') {
      const std::size_t open = at_++;
      if (!deeper(depth, open) || !parse_any(depth + 1)) return false;
      skip_spaces();
      if (at_ == text_.size() || text_[at_] != ')') {
        // At the end of the text the error points back at the unmatched `(`; otherwise it points
        // at the byte that stands where `)` could.
        return fail(at_ == text_.size() ? open : at_, at_ == text_.size()
                                                          ? "the `(` here has no closing `)`"
                                                          : "expected `and`, `or` or `)`");
      }
      ++at_;
      return true;
    }
    return parse_selector();
  }

  bool parse_selector() {
    const std::size_t start = at_;
    const std::string_view word = peek_word();
    if (word.empty()) return fail(at_, "expected a selector, `not` or `(`");
    static constexpr std::string_view selectors[] = {"name", "exact", "tag",
                                                     "kind", "file",  "ignored"};
    if (std::find(std::begin(selectors), std::end(selectors), word) == std::end(selectors)) {
      return fail(start, "unknown selector `" + text::escaped(word, '`') +
                             "`; the selectors are name, exact, tag, kind, file and ignored");
    }
    at_ += word.size();
    skip_spaces();
    if (at_ == text_.size() || text_[at_] != '(') {
      return fail(at_, "expected `(` after `" + std::string(word) + "`");
    }
    const std::size_t open = at_++;
    if (word == "name" && at_ < text_.size() && text_[at_] == '/') return parse_pattern();
    const std::size_t argument_start = at_;
    // A backslash and its next byte are passed together, so `\)` does not end the argument. A
    // backslash at the very end moves at_ one past the size, which is why the check below uses
    // `>=`.
    while (at_ < text_.size() && text_[at_] != ')')
      at_ += text_[at_] == '\\' ? std::size_t{2} : std::size_t{1};
    if (at_ >= text_.size()) {
      return fail(open, "the `" + std::string(word) + "(` here has no closing `)`");
    }
    // The argument keeps its backslashes here, since a glob has to tell `\*` from `*`.
    const std::string_view raw = text_.substr(argument_start, at_ - argument_start);
    ++at_;
    return selector(word, raw, argument_start);
  }

  bool selector(std::string_view word, std::string_view raw, std::size_t argument_start) {
    if (word == "ignored") {
      if (!raw.empty()) return fail(argument_start, "`ignored()` takes no argument");
      emit(Op::ignored);
      return true;
    }
    if (raw.empty()) return fail(argument_start, "`" + std::string(word) + "()` needs an argument");
    if (word == "name" || word == "file") {
      auto glob = Glob::compile(raw);
      if (auto* error = std::get_if<Glob::Error>(&glob)) {
        // The glob's offset counts from the start of the argument. For `name([a)` the argument
        // starts at offset 5 and the glob reports 0, so the user sees position 6.
        return fail(argument_start + error->offset, std::move(error->message));
      }
      // The index is the table's size before the push, which is the slot the next line fills; the
      // two lines must keep this order.
      emit(word == "name" ? Op::name_glob : Op::file_glob, index(made_.globs_));
      made_.globs_.push_back(std::move(std::get<Glob>(glob)));
      return true;
    }
    std::string plain = unescaped(raw);
    if (word == "kind") {
      const auto* found = std::find(std::begin(kind_names), std::end(kind_names), plain);
      if (found == std::end(kind_names)) {
        return fail(argument_start, "unknown kind `" + text::escaped(plain, '`') +
                                        "`; the kinds are unit, integration, doc and other");
      }
      emit(Op::kind, static_cast<std::uint32_t>(found - std::begin(kind_names)));
      return true;
    }
    // Only `tag` and `exact` get this far; both compare the unescaped text as a whole.
    emit(word == "tag" ? Op::tag : Op::exact, index(made_.texts_));
    made_.texts_.push_back(std::move(plain));
    return true;
  }

  // After `name(/`: the pattern up to the next `/` without a backslash
  // before it, then `)`.
  bool parse_pattern() {
    const std::size_t slash = at_++;
    while (at_ < text_.size() && text_[at_] != '/')
      at_ += text_[at_] == '\\' ? std::size_t{2} : std::size_t{1};
    if (at_ >= text_.size()) {
      return fail(slash, "the regular expression `/` here has no closing `/`");
    }
    // Backslashes are left in, so `\/` reaches the pattern compiler as two bytes.
    const std::string_view source = text_.substr(slash + 1, at_ - slash - 1);
    ++at_;
    if (at_ == text_.size() || text_[at_] != ')') {
      return fail(at_, "expected `)` after the regular expression");
    }
    ++at_;
    // Compiled only once the closing `/` and `)` are found, so a missing delimiter is reported
    // before a fault within the expression.
    auto pattern = Pattern::compile(source);
    if (auto* error = std::get_if<std::string>(&pattern)) {
      // The compiler's error is a message without an offset, so the position is that of the
      // expression's first byte.
      return fail(slash + 1, "the regular expression is not valid: " + *error);
    }
    emit(Op::name_pattern, index(made_.patterns_));
    made_.patterns_.push_back(std::move(std::get<Pattern>(pattern)));
    return true;
  }

  template <class Items>
  static std::uint32_t index(const Items& items) {
    return static_cast<std::uint32_t>(items.size());
  }

  std::string_view text_;
  // Offset of the next byte to read.
  std::size_t at_ = 0;
  // Answers that would stand on the stack of matches() after the steps written so far.
  std::size_t stack_ = 0;
  FilterExpression made_;
  std::optional<FilterExpression::Error> error_;
};

std::variant<FilterExpression, FilterExpression::Error> FilterExpression::parse(
    std::string_view text) {
  return FilterExpressionParser(text).parse();
}

std::variant<std::optional<FilterExpression>, HarnessError> filter_expression_of(
    const PlanSettings& settings) {
  // An expression that is absent selects nothing special and is no error; one that is given but
  // empty goes to the parser and is refused.
  if (!settings.filter_expression) return std::optional<FilterExpression>();
  const std::string& text = *settings.filter_expression;
  auto parsed = FilterExpression::parse(text);
  if (auto* error = std::get_if<FilterExpression::Error>(&parsed)) {
    return HarnessError::usage("the filter expression `" + text::escaped(text, '`') +
                               "` is not valid at position " + std::to_string(error->position) +
                               ": " + error->message);
  }
  return std::optional<FilterExpression>(std::move(std::get<FilterExpression>(parsed)));
}

// For `tag(x) or not ignored()` and a case with neither the tag nor the mark, the stack goes 0,
// then 0 0, then 0 1 after the negation, and ends as the single answer 1.
bool FilterExpression::matches(const TestCase& test) const {
  std::vector<char> answers;
  // The parser measured this height, so the pushes below do not reallocate.
  answers.reserve(deepest_stack_);
  for (const Step& step : steps_) {
    switch (step.op) {
      case Op::name_glob:
        answers.push_back(globs_[step.argument].matches(test.name));
        break;
      case Op::file_glob:
        answers.push_back(globs_[step.argument].matches(test.source_path));
        break;
      case Op::name_pattern:
        answers.push_back(patterns_[step.argument].search(test.name));
        break;
      case Op::exact:
        answers.push_back(test.name == texts_[step.argument]);
        break;
      case Op::tag:
        answers.push_back(test.tags.has(texts_[step.argument]));
        break;
      case Op::kind:
        answers.push_back(static_cast<std::uint32_t>(test.kind) == step.argument);
        break;
      case Op::ignored:
        answers.push_back(test.ignore);
        break;
      case Op::negate:
        answers.back() = !answers.back();
        break;
      case Op::all:
      case Op::any: {
        // The operands' answers are the topmost ones, since postfix order puts them right before
        // their operator.
        const auto first = answers.end() - step.operands;
        const bool answer = step.op == Op::all
                                ? std::all_of(first, answers.end(), [](char a) { return a != 0; })
                                : std::any_of(first, answers.end(), [](char a) { return a != 0; });
        answers.erase(first, answers.end());
        answers.push_back(answer);
        break;
      }
    }
  }
  // A successful parse leaves exactly one answer: it holds at least one selector, and each list
  // folds its operands into one.
  return answers.back() != 0;
}

}  // namespace kiv::harness::detail
