// Cases registered in a second file, declared out of name order: the
// harness sorts every case by name when the run starts.
#include "kiv/harness.h"

namespace {

const kiv::harness::Registered zeta_registered_last =
    kiv::harness::test("zeta_registered_last", [] { KIV_REQUIRE(true); });

const kiv::harness::Registered alpha_registered_first =
    kiv::harness::test("alpha_registered_first", [] {
      KIV_REQUIRE(true);
    }).with_kind(kiv::harness::Kind::integration);

}  // namespace
