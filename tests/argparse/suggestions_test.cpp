#include "errors/suggestions.h"

#include <string>
#include <vector>

#include "kiv/harness.h"

namespace {

using argparse::detail::edit_distance;
using argparse::detail::similar_names;
using harness::soft_expect_eq;

const harness::Registered edit_distance_case = harness::test("suggestions::edit_distance", [] {
  soft_expect_eq(edit_distance("", ""), 0u);
  soft_expect_eq(edit_distance("", "abc"), 3u);
  soft_expect_eq(edit_distance("live", "live"), 0u);
  soft_expect_eq(edit_distance("lve", "live"), 1u);   // insertion
  soft_expect_eq(edit_distance("sya", "say"), 1u);    // neighbours swapped
  soft_expect_eq(edit_distance("stop", "step"), 1u);  // replacement
  soft_expect_eq(edit_distance("setup", "stop"), 2u);
  soft_expect_eq(edit_distance("kitten", "sitting"), 3u);
});

const harness::Registered closest_first =
    harness::test("suggestions::closest_first_within_a_third_of_the_word", [] {
      const std::vector<std::string> names = {"setup", "stop", "start", "list", "live"};
      soft_expect_eq(similar_names("stpo", names), std::vector<std::string>{"stop"});
      soft_expect_eq(similar_names("lis", names), std::vector<std::string>{"list"});
      soft_expect_eq(similar_names("lst", names), std::vector<std::string>{"list"});
      // closest first, equally close ones in the names' order
      const std::vector<std::string> near = {"stop", "stops", "step"};
      soft_expect_eq(similar_names("stopps", near), std::vector<std::string>{"stops", "stop"});
      soft_expect_eq(similar_names("stip", near), std::vector<std::string>{"stop", "step"});
      HARNESS_SOFT_CHECK(similar_names("foobar", names).empty());
      HARNESS_SOFT_CHECK(similar_names("x", names).empty());
    });

}  // namespace
