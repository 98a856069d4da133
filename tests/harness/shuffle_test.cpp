/*
 * Pins down the random generator and the shuffle built for seeded runs, so that a seed gives the
 * same order each time. One test compares raw outputs, the other the properties of the shuffled
 * order.
 */
#include "plan/shuffle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

TEST(Shuffle, GeneratorIsTheDocumentedSplitMix64) {
  // The published first outputs of SplitMix64 seeded with 0.
  kiv::harness::detail::SplitMix64 generator(0);
  EXPECT_EQ(generator.next(), 0xE220A8397B1DCDAFu);
  EXPECT_EQ(generator.next(), 0x6E789E6AA1B965F4u);
  EXPECT_EQ(generator.next(), 0x06C45D188009454Fu);
}

TEST(Shuffle, OrderDependsOnlyOnTheSeed) {
  std::vector<int> items(20);
  std::iota(items.begin(), items.end(), 0);
  auto first = items;
  auto second = items;
  kiv::harness::detail::shuffle_with_seed(std::span(first), 42);
  kiv::harness::detail::shuffle_with_seed(std::span(second), 42);
  EXPECT_EQ(first, second);
  // Not certain for every seed, but the seeds are fixed, so the outcome does not vary between
  // runs.
  EXPECT_NE(first, items);
  EXPECT_TRUE(std::is_permutation(first.begin(), first.end(), items.begin()));
  auto other = items;
  kiv::harness::detail::shuffle_with_seed(std::span(other), 43);
  EXPECT_NE(other, first);

  // One item and none are the edge cases, with nothing to swap; an unsigned size minus one would
  // wrap round for the empty span.
  std::array<int, 1> one{7};
  kiv::harness::detail::shuffle_with_seed(std::span(one), 1);
  EXPECT_EQ(one[0], 7);
  std::vector<int> none;
  kiv::harness::detail::shuffle_with_seed(std::span(none), 1);
}

}  // namespace
