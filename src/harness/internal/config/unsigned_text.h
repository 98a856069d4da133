// Reading an unsigned decimal number from a command-line or environment
// text, with the error texts that the harness's messages quote.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace kiv::harness::detail {

struct NumberError {
  std::string text;  // e.g. "invalid digit found in string"
};

// An optional leading '+', then decimal digits, at most `maximum`: the text
// core's reader, and the harness's words for the first problem it met.
std::variant<std::uint64_t, NumberError> parse_unsigned(std::string_view input,
                                                        std::uint64_t maximum = UINT64_MAX);

}  // namespace kiv::harness::detail
