/*
 * Each word is xored into a running 64-bit state that is then mixed, so the value depends on the
 * order of the words as well as their content.
 */
#include "execute/record_seal.h"

#include <unistd.h>

#include <chrono>
#include <cstring>

namespace kiv::harness::detail {

// The finaliser of splitmix64: every input bit reaches every output bit.
std::uint64_t Seal::mix(std::uint64_t value) {
  value ^= value >> 30;
  value *= 0xbf58476d1ce4e5b9u;
  value ^= value >> 27;
  value *= 0x94d049bb133111ebu;
  return value ^ (value >> 31);
}

void Seal::add(std::string_view bytes) {
  add(bytes.size());
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    add(word);
  }
  // For 11 bytes, the size 11 and one full word went in above; the last 3 bytes go into a zeroed
  // word.
  if (at < bytes.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, bytes.size() - at);
    add(word);
  }
}

std::uint64_t fresh_seal_key() {
  static std::uint64_t drawn = 0;
  // The counter makes the input differ between two calls within one clock tick.
  Seal seal(++drawn);
  seal.add(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  seal.add(static_cast<std::uint64_t>(getpid()));
  return seal.value();
}

}  // namespace kiv::harness::detail
