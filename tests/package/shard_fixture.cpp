// The cases that sharded_cases_test.py registers as CTest shards through
// kiv_discover_cases(... SHARDS ...): enough of them that every shard holds
// some, an ignored one, a name that CMake and XML must carry unchanged, and
// one that fails when KIV_SHARD_FIXTURE_FAIL is set (and aborts the process
// when it is `abort`).
#include <cstdlib>
#include <string>
#include <string_view>

#include "kiv/harness.h"
#include "kiv/harness/add_case.h"

int main(int argc, char** argv) {
  for (int index = 0; index < 40; ++index) {
    kiv::harness::add_case("case_" + std::to_string(index), [] {});
  }
  kiv::harness::add_case("ignored_case", [] {
    kiv::harness::fail("an ignored case ran");
  }).mark_ignored("kept out on purpose");
  kiv::harness::add_case("odd name; [x] \"q\" <&> ${HOME}", [] {});
  kiv::harness::add_case("fails_when_asked", [] {
    const char* asked = std::getenv("KIV_SHARD_FIXTURE_FAIL");
    if (asked == nullptr) return;
    if (std::string_view(asked) == "abort") std::abort();
    kiv::harness::fail("asked to fail");
  });
  return kiv::harness::run(argc, argv, {});
}
