// The order of a shuffled run: the same for a seed on every run, machine
// and compiler.
//
// Generator: SplitMix64. The state starts at the seed; each draw adds
// 0x9E3779B97F4A7C15 to the state and returns it mixed:
//   z = state; z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
//   z = (z ^ (z >> 27)) * 0x94D049BB133111EB; return z ^ (z >> 31);
// Shuffle: for i from n - 1 down to 1, draw r and swap items i and
// r % (i + 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace kiv::harness::detail {

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();

 private:
  std::uint64_t state_;
};

template <class T, std::size_t Extent>
void shuffle_with_seed(std::span<T, Extent> items, std::uint64_t seed) {
  SplitMix64 generator(seed);
  for (std::size_t i = items.size(); i > 1; --i) {
    const auto j = static_cast<std::size_t>(generator.next() % i);
    std::swap(items[i - 1], items[j]);
  }
}

// A seed from the wall clock: nanoseconds since the epoch.
std::uint64_t seed_from_clock();

}  // namespace kiv::harness::detail
