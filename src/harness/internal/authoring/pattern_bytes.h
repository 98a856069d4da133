// Sets of bytes, as the classes of a pattern match them: 256 bits, one
// for each byte value. The parser builds them, the program keeps them, and
// the search tests a byte against them.
#pragma once

#include <array>
#include <cstdint>

namespace kiv::harness::detail {

using ByteSet = std::array<std::uint64_t, 4>;

inline void add_byte(ByteSet& set, unsigned char byte) {
  set[byte / 64] |= std::uint64_t{1} << (byte % 64);
}

inline void add_range(ByteSet& set, unsigned char first, unsigned char last) {
  for (unsigned byte = first; byte <= last; ++byte) add_byte(set, static_cast<unsigned char>(byte));
}

inline bool has_byte(const std::uint64_t* set, unsigned char byte) {
  return (set[byte / 64] >> (byte % 64) & 1) != 0;
}

inline void invert(ByteSet& set) {
  for (std::uint64_t& word : set) word = ~word;
}

// The bytes of \w, and what \b tells apart.
inline bool is_word(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '_';
}

}  // namespace kiv::harness::detail
