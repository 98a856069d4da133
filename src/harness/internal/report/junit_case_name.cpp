#include "report/junit_case_name.h"

#include <cstddef>

namespace kiv::harness::detail {
namespace {

bool opens(char c) {
  return c == '(' || c == '[' || c == '{' || c == '<';
}
bool closes(char c) {
  return c == ')' || c == ']' || c == '}' || c == '>';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Whether the brackets of `text` pair up, so that depth says something:
// a type's arguments (`sum<std::string>`) hold separators of their own,
// while a lone `>` (`a->b`) or `<` (`a<b`) is just a character.
bool brackets_pair_up(std::string_view text) {
  std::size_t depth = 0;
  for (const char c : text) {
    if (opens(c)) {
      ++depth;
    } else if (closes(c)) {
      if (depth == 0) return false;
      --depth;
    }
  }
  return depth == 0;
}

}  // namespace

JunitCaseName junit_case_name(std::string_view case_name, std::string_view program) {
  const bool nested = brackets_pair_up(case_name);
  constexpr std::size_t none = std::string_view::npos;
  std::size_t last_colons = none;
  std::size_t last_dot = none;
  std::size_t depth = 0;
  const std::size_t size = case_name.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = case_name[i];
    if (nested && opens(c)) ++depth;
    if (nested && closes(c)) --depth;
    if (depth != 0 || i == 0) continue;
    if (c == ':' && i + 2 < size && case_name[i + 1] == ':') last_colons = i;
    if (c == '.' && i + 1 < size && !(is_digit(case_name[i - 1]) && is_digit(case_name[i + 1]))) {
      last_dot = i;
    }
  }
  if (last_colons != none) {
    return {case_name.substr(0, last_colons), case_name.substr(last_colons + 2)};
  }
  if (last_dot != none) return {case_name.substr(0, last_dot), case_name.substr(last_dot + 1)};
  return {program, case_name};
}

}  // namespace kiv::harness::detail
