#include "config/unsigned_text.h"

namespace kiv::harness::detail {

std::variant<std::uint64_t, NumberError> parse_unsigned(std::string_view text,
                                                        std::uint64_t maximum) {
  if (text.empty()) return NumberError{"cannot parse integer from empty string"};
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty()) return NumberError{"invalid digit found in string"};
  }
  std::uint64_t value = 0;
  for (const char character : text) {
    if (character < '0' || character > '9') return NumberError{"invalid digit found in string"};
    const auto digit = static_cast<std::uint64_t>(character - '0');
    if (value > (maximum - digit) / 10)
      return NumberError{"number too large to fit in target type"};
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace kiv::harness::detail
