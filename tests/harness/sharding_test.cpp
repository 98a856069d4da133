/*
 * Checks that sharding splits a plan by the hash of each case's name: a case belongs to the shard
 * whose index is name_hash(name) % total. The expected hashes are compared at compile time. The
 * test then cuts a plan of ten cases into several numbers of shards and puts the pieces together
 * again.
 */
#include "plan/sharding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "kiv/harness/test_case.h"

namespace {

// The published FNV-1a 64-bit test vectors: the documented function, not
// merely some stable one.
static_assert(kiv::harness::detail::name_hash("") == 0xCBF29CE484222325u);
static_assert(kiv::harness::detail::name_hash("a") == 0xAF63DC4C8601EC8Cu);
static_assert(kiv::harness::detail::name_hash("foobar") == 0x85944171F73967E8u);

constexpr auto pass = [] {};
// Listed in the order of names, which the is_sorted check below relies on.
constexpr std::array registry{
    kiv::harness::test("alpha", pass),   kiv::harness::test("bravo", pass),
    kiv::harness::test("charlie", pass), kiv::harness::test("delta", pass),
    kiv::harness::test("echo", pass),    kiv::harness::test("foxtrot", pass),
    kiv::harness::test("golf", pass),    kiv::harness::test("hotel", pass),
    kiv::harness::test("india", pass),   kiv::harness::test("juliet", pass)};

kiv::harness::detail::Plan plan_of_all(std::size_t filtered_out) {
  kiv::harness::detail::Plan plan;
  // The plan keeps pointers into the registry, which lives as long as the program.
  for (const kiv::harness::TestCase& test : registry) plan.cases.push_back({&test, true});
  plan.filtered_out = filtered_out;
  return plan;
}

std::vector<std::string> names(const kiv::harness::detail::Plan& plan) {
  std::vector<std::string> result;
  for (const kiv::harness::detail::PlannedCase& planned : plan.cases)
    result.emplace_back(planned.test->name);
  return result;
}

TEST(Sharding, ShardsPartitionThePlanKeepingOrderAndCountingTheRestAsFilteredOut) {
  // One shard must keep the whole plan; with 20 shards for ten cases, at least ten are empty.
  for (const std::uint64_t total : {1u, 2u, 3u, 7u, 20u}) {
    std::vector<std::string> union_of_shards;
    for (std::uint64_t index = 0; index < total; ++index) {
      // A fresh plan for each shard, since keep_shard changes it in place.
      kiv::harness::detail::Plan plan = plan_of_all(5);
      kiv::harness::detail::keep_shard(plan, {index, total});
      const std::vector<std::string> kept = names(plan);
      // The 5 cases counted before must stay in the count: a shard that keeps 3 of the 10 reports
      // 5 + 10 - 3 = 12.
      EXPECT_EQ(plan.filtered_out, 5 + registry.size() - kept.size());
      for (const std::string& name : kept) {
        EXPECT_EQ(kiv::harness::detail::name_hash(name) % total, index) << name;
      }
      EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
      union_of_shards.insert(union_of_shards.end(), kept.begin(), kept.end());
    }
    // The names were gathered shard by shard, so they are sorted before the comparison. A case
    // kept by two shards would appear twice and one kept by none would be missing.
    std::sort(union_of_shards.begin(), union_of_shards.end());
    EXPECT_EQ(union_of_shards, names(plan_of_all(0))) << total << " shards";
  }
}

}  // namespace
