// Reading a decimal number from a text. Constexpr, so that constant command
// trees can check their default values at compile time with the same rule.
#pragma once

#include <cstdint>
#include <string_view>

namespace kiv::text {

// The first problem read_decimal met, reading left to right; each caller
// words it its own way.
enum class DecimalProblem : std::uint8_t {
  none,
  empty,        // no text at all
  not_a_digit,  // a character that is no digit, a sign alone included
  too_large,    // the digits so far are above the maximum
};

struct DecimalReading {
  std::uint64_t value = 0;  // meaningful only when ok()
  DecimalProblem problem = DecimalProblem::none;
  constexpr bool ok() const { return problem == DecimalProblem::none; }
};

// Whether a '+' may come before the digits.
enum class PlusSign : std::uint8_t { refused, allowed };

// Decimal digits, at most `maximum`; nothing else (no blanks, no '-', a
// '+' only when allowed). Leading zeros are fine. Linear in the text, and
// it stops at the first problem.
constexpr DecimalReading read_decimal(std::string_view text, std::uint64_t maximum = UINT64_MAX,
                                      PlusSign plus = PlusSign::refused) {
  if (text.empty()) return {0, DecimalProblem::empty};
  if (plus == PlusSign::allowed && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty()) return {0, DecimalProblem::not_a_digit};
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return {0, DecimalProblem::not_a_digit};
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (digit > maximum || value > (maximum - digit) / 10) return {0, DecimalProblem::too_large};
    value = value * 10 + digit;
  }
  return {value, DecimalProblem::none};
}

}  // namespace kiv::text
