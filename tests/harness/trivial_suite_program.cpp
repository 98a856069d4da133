// 48 cases that do nothing, for measuring what the harness adds to a
// process start (compare with empty_main_program.cpp, built the same way).
#include <array>
#include <string_view>
#include <utility>

#include "kiv/harness.h"

namespace {

constexpr std::size_t case_count = 48;

constexpr auto names = [] {
  std::array<std::array<char, 10>, case_count> made{};
  for (std::size_t i = 0; i < case_count; ++i) {
    const std::string_view prefix = "trivial_";
    for (std::size_t c = 0; c < prefix.size(); ++c) made[i][c] = prefix[c];
    made[i][8] = static_cast<char>('0' + i / 10);
    made[i][9] = static_cast<char>('0' + i % 10);
  }
  return made;
}();

kiv::harness::Outcome nothing() {
  return kiv::harness::Outcome::success();
}

constexpr auto registry = [] {
  std::array<kiv::harness::TestCase, case_count> cases{};
  for (std::size_t i = 0; i < case_count; ++i) {
    cases[i].name = std::string_view(names[i].data(), names[i].size());
    cases[i].kind = kiv::harness::Kind::integration;
    cases[i].function = &nothing;
  }
  return cases;
}();
static_assert(kiv::harness::is_sorted_and_unique(registry));

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv, registry);
}
