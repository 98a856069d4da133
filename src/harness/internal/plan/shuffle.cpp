/*
 * Supplies the random draws for shuffling and a clock-based seed.
 */
#include "plan/shuffle.h"

#include <chrono>

namespace kiv::harness::detail {

std::uint64_t SplitMix64::next() {
  // Unsigned addition wraps at 64 bits, so any seed works, zero included; the state itself stays
  // unmixed.
  state_ += 0x9E3779B97F4A7C15u;
  std::uint64_t mixed = state_;
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9u;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
  return mixed ^ (mixed >> 31);
}

std::uint64_t seed_from_clock() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
}

}  // namespace kiv::harness::detail
