/*
 * Turns an option's or variable's text into a number through the shared decimal reader, and words
 * each problem the reader reports as a NumberError.
 */
#include "config/unsigned_text.h"

#include "kiv/text/decimal.h"

namespace kiv::harness::detail {

std::variant<std::uint64_t, NumberError> parse_unsigned(std::string_view input,
                                                        std::uint64_t maximum) {
  const text::DecimalReading reading = text::read_decimal(input, maximum, text::PlusSign::allowed);
  switch (reading.problem) {
    case text::DecimalProblem::none:
      return reading.value;
    case text::DecimalProblem::empty:
      return NumberError{"cannot parse integer from empty string"};
    case text::DecimalProblem::not_a_digit:
      return NumberError{"invalid digit found in string"};
    case text::DecimalProblem::too_large:
      return NumberError{"number too large to fit in target type"};
  }
  // The switch has no default and its four cases return, so only a value outside them gets here.
  return NumberError{"invalid digit found in string"};
}

}  // namespace kiv::harness::detail
