// The authoring program's main: a constant registry of its own, run
// together with every registered case.
#include <array>

#include "kiv/harness.h"

namespace {

constexpr std::array registry{
    kiv::harness::test("constant_registry_case", [] { KIV_REQUIRE(1 + 1 == 2); }),
};
static_assert(kiv::harness::is_sorted_and_unique(registry));

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv, registry);
}
