// tally's cases, run by the kiv harness; CMakeLists.txt registers each as a
// CTest test of its own with kiv_discover_cases.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/harness.h"
#include "tally.h"

namespace {

// The answer to a command line, or the failure of the case.
std::string answer_to(std::vector<std::string_view> argv) {
  const kiv::argparse::Result<tally::Request> request = tally::parse(argv);
  if (!request) kiv::harness::fail("the command line was refused: " + request.error().message());
  return tally::answer(*request);
}

constexpr kiv::harness::TestCase count_reads_standard_input =
    kiv::harness::test("count_reads_standard_input", [] {
      kiv::harness::require_eq(answer_to({"tally", "count"}), std::string("3"));
    }).mark_ignored("tally does not read standard input yet");

constexpr kiv::harness::TestCase count_unique_words = kiv::harness::test("count_unique_words", [] {
  kiv::harness::require_eq(answer_to({"tally", "count", "a", "b", "a", "--unique"}),
                           std::string("2"));
  kiv::harness::require_eq(answer_to({"tally", "count", "a", "b", "a"}), std::string("3"));
});

// The harness's usage requirement names this file relative to this
// project's own source folder, in the case list and in failure reports.
constexpr kiv::harness::TestCase paths_relative_to_this_project =
    kiv::harness::test("paths_relative_to_this_project", [] {
      const std::string_view here = "tests/tally_cases.cpp";
      kiv::harness::require_eq(std::string_view(paths_relative_to_this_project.source_path), here);
      kiv::harness::require_eq(std::string_view(kiv::harness::SourceLocation::current().file),
                               here);
    });

constexpr kiv::harness::TestCase sum_adds_numbers = kiv::harness::test("sum_adds_numbers", [] {
  kiv::harness::require_eq(answer_to({"tally", "sum", "1", "2", "39"}), std::string("42"));
});

constexpr kiv::harness::TestCase sum_refuses_words = kiv::harness::test("sum_refuses_words", [] {
  const std::vector<std::string_view> argv = {"tally", "sum", "1", "two"};
  const kiv::argparse::Result<tally::Request> request = tally::parse(argv);
  KIV_REQUIRE(!request);
  kiv::harness::require_eq(kiv::argparse::kind_name(request.error().kind()),
                           std::string_view("BadValue"));
});

constexpr kiv::harness::TestCase sum_says_when_it_overflows =
    kiv::harness::test("sum_says_when_it_overflows", [] {
      kiv::harness::require_eq(answer_to({"tally", "sum", "18446744073709551615", "1"}),
                               std::string("more than 18446744073709551615"));
    }).with_kind(kiv::harness::Kind::integration);

constexpr std::array registry{
    count_reads_standard_input, count_unique_words, paths_relative_to_this_project,
    sum_adds_numbers,           sum_refuses_words,  sum_says_when_it_overflows};
static_assert(kiv::harness::is_sorted_and_unique(registry));

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv, registry);
}
