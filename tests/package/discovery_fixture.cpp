// The cases that kiv_discover_cases registers in this tree's own CTest
// (tests/package/CMakeLists.txt): names CMake and the command line must carry
// unchanged, an ignored case, a case of another kind, and checks of where
// and how CTest starts each one; its main prints a banner first.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "kiv/harness.h"

namespace {

constexpr kiv::harness::TestCase dash_first = kiv::harness::test("-dash_first", [] {});

// Run all the same (--include-ignored), it fails, and its output mimics the
// end of a run whose one case was ignored.
constexpr kiv::harness::TestCase ignored_case =
    kiv::harness::test("ignored_case", [] {
      std::cout << "test result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out;\n";
      kiv::harness::fail("an ignored case ran");
    }).mark_ignored("kept out on purpose");

constexpr kiv::harness::TestCase integration_kind =
    kiv::harness::test("integration_kind", [] {}).with_kind(kiv::harness::Kind::integration);

// Every character that CMake quoting, list splitting or variable references
// could change.
constexpr kiv::harness::TestCase odd_name =
    kiv::harness::test("odd name; [x] ]==] $HOME ${HOME} \"q\" \\ # @v@", [] {});

constexpr kiv::harness::TestCase runs_in_working_directory =
    kiv::harness::test("runs_in_working_directory", [] {
      const char* expected = std::getenv("KIV_FIXTURE_WORKING_DIRECTORY");
      KIV_REQUIRE(expected != nullptr);
      kiv::harness::require_eq(std::filesystem::current_path(), std::filesystem::path(expected));
    });

// Without the harness's usage requirement this would hold the absolute path.
constexpr kiv::harness::TestCase source_path_from_project_root =
    kiv::harness::test("source_path_from_project_root", [] {
      kiv::harness::require_eq(std::string_view(source_path_from_project_root.source_path),
                               std::string_view("tests/package/discovery_fixture.cpp"));
    });

constexpr std::array registry{dash_first,
                              ignored_case,
                              integration_kind,
                              odd_name,
                              runs_in_working_directory,
                              source_path_from_project_root};
static_assert(kiv::harness::is_sorted_and_unique(registry));

}  // namespace

// Like a main that greets before it runs the cases: the discovery must find
// the cases past it, take no case from a line shaped like a listed one, and
// cope with a greeting that ends without a line end.
int main(int argc, char** argv) {
  std::puts("discovery_fixture: a banner before the cases");
  std::puts(
      R"({"type": "test", "event": "discovered", "name": "banner_phantom", "ignore": false})");
  std::fputs("no line end: ", stdout);
  return kiv::harness::run(argc, argv, registry);
}
