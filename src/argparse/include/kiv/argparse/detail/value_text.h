// Reading a command-line text as a value of its declared type. Constexpr, so
// that a tree's default values are checked when the tree is built (a bad
// default in a constant tree does not compile) and matching uses the same
// rules at run time.
#pragma once

#include <cstdint>
#include <string_view>

#include "kiv/argparse/arg.h"
#include "kiv/text/decimal.h"
#include "kiv/text/utf8.h"

namespace kiv::argparse::detail {

struct ValueReading {
  std::uint64_t number = 0;    // U64, U32; 1 or 0 for Flag
  std::string_view problem{};  // why the text is not a value; empty when it is
  constexpr bool ok() const { return problem.empty(); }
};

constexpr ValueReading read_value(ValueType type, std::string_view text) {
  ValueReading reading;
  switch (type) {
    case ValueType::Text:
      if (!kiv::text::is_valid_utf8(text)) reading.problem = "not valid UTF-8";
      break;
    case ValueType::Path:
      if (text.empty()) reading.problem = "a path must not be empty";
      break;
    case ValueType::U64:
    case ValueType::U32: {
      // Plain decimal digits, nothing else (no sign, no blanks).
      const bool wide = type == ValueType::U64;
      const kiv::text::DecimalReading number =
          kiv::text::read_decimal(text, wide ? UINT64_MAX : UINT32_MAX);
      if (number.ok()) {
        reading.number = number.value;
      } else {
        reading.problem = wide ? "expected a whole number from 0 to 18446744073709551615"
                               : "expected a whole number from 0 to 4294967295";
      }
      break;
    }
    case ValueType::Flag:
      if (text == "true") {
        reading.number = 1;
      } else if (text != "false") {
        reading.problem = "expected true or false";
      }
      break;
  }
  return reading;
}

}  // namespace kiv::argparse::detail
