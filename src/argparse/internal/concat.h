// Joining texts by appending: one allocation, and none of the operator+
// chains that g++ 12 mistakes for overlapping copies (-Wrestrict). Internal.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kiv::argparse::detail {

inline std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  std::string out;
  out.reserve(size);
  for (const std::string_view part : parts) out += part;
  return out;
}

}  // namespace kiv::argparse::detail
