// Cases added at run time from a list main computes, for the end-to-end
// tests of kiv::harness::add_case. ADD_TWICE adds one name a second time,
// ADD_EMPTY a case without a name.
#include <cstdlib>
#include <string>
#include <vector>

#include "kiv/harness.h"
#include "kiv/harness/add_case.h"
#include "kiv/harness/death_checks.h"

namespace {

std::vector<int> computed_sizes() {
  std::vector<int> sizes;
  for (int size = 1; size <= 4; size *= 2) sizes.push_back(size);
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  for (const int size : computed_sizes()) {
    // The body owns its copy of what it captured: the vector is gone when it runs.
    std::vector<int> filled(static_cast<std::size_t>(size), size);
    kiv::harness::add_case("sum::" + std::to_string(size), [filled, size] {
      int total = 0;
      for (const int value : filled) total += value;
      kiv::harness::require_eq(total, size * size);
    });
  }
  const std::string wrong = "wrong";
  kiv::harness::add_case("adds::" + wrong, [&wrong] {
    kiv::harness::require_eq(wrong, "right");
  }).mark_ignored(std::string("selected by ") + "the tests");
  kiv::harness::add_case("adds::dies",
                         [] { kiv::harness::require_death([] { std::abort(); }, ""); });
  kiv::harness::add_case("adds::expected_to_fail", [] { return 1; })
      .expect_failure()
      .with_kind(kiv::harness::Kind::integration);
  if (std::getenv("ADD_TWICE") != nullptr) kiv::harness::add_case("sum::2", [] {});
  if (std::getenv("ADD_EMPTY") != nullptr) kiv::harness::add_case(std::string(), [] {});
  return kiv::harness::run(argc, argv, {});
}
