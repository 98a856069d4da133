// The cases that kiv_discover_cases registers in this tree's own CTest
// (tests/package/CMakeLists.txt): names CMake and the command line must carry
// unchanged, an ignored case, a case of another kind, and checks of where
// and how CTest starts each one.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "kiv/harness.h"

namespace {

constexpr harness::TestCase dash_first = harness::test("-dash_first", [] {});

constexpr harness::TestCase ignored_case = harness::test("ignored_case", [] {
                                             harness::fail("an ignored case ran");
                                           }).mark_ignored("registered disabled");

constexpr harness::TestCase integration_kind =
    harness::test("integration_kind", [] {}).with_kind(harness::Kind::integration);

// Every character that CMake quoting, list splitting or variable references
// could change.
constexpr harness::TestCase odd_name =
    harness::test("odd name; [x] ]==] $HOME ${HOME} \"q\" \\ # @v@", [] {});

constexpr harness::TestCase runs_in_working_directory =
    harness::test("runs_in_working_directory", [] {
      const char* expected = std::getenv("KIV_FIXTURE_WORKING_DIRECTORY");
      HARNESS_CHECK(expected != nullptr);
      harness::expect_eq(std::filesystem::current_path(), std::filesystem::path(expected));
    });

// Without the harness's usage requirement this would hold the absolute path.
constexpr harness::TestCase source_path_from_project_root =
    harness::test("source_path_from_project_root", [] {
      harness::expect_eq(std::string_view(source_path_from_project_root.source_path),
                         std::string_view("tests/package/discovery_fixture.cpp"));
    });

constexpr std::array registry{dash_first,
                              ignored_case,
                              integration_kind,
                              odd_name,
                              runs_in_working_directory,
                              source_path_from_project_root};
static_assert(harness::is_sorted_and_unique(registry));

}  // namespace

int main(int argc, char** argv) {
  return harness::run(argc, argv, registry);
}
