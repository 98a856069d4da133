#include "errors/suggestions.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using argparse::detail::edit_distance;
using argparse::detail::similar_names;

TEST(Suggestions, EditDistance) {
  EXPECT_EQ(edit_distance("", ""), 0u);
  EXPECT_EQ(edit_distance("", "abc"), 3u);
  EXPECT_EQ(edit_distance("live", "live"), 0u);
  EXPECT_EQ(edit_distance("lve", "live"), 1u);   // insertion
  EXPECT_EQ(edit_distance("sya", "say"), 1u);    // neighbours swapped
  EXPECT_EQ(edit_distance("stop", "step"), 1u);  // replacement
  EXPECT_EQ(edit_distance("setup", "stop"), 2u);
  EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
}

TEST(Suggestions, ClosestFirstWithinAThirdOfTheWord) {
  const std::vector<std::string> names = {"setup", "stop", "start", "list", "live"};
  EXPECT_EQ(similar_names("stpo", names), (std::vector<std::string>{"stop"}));
  EXPECT_EQ(similar_names("lis", names), (std::vector<std::string>{"list"}));
  EXPECT_EQ(similar_names("lst", names), (std::vector<std::string>{"list"}));
  // closest first, equally close ones in the names' order
  const std::vector<std::string> near = {"stop", "stops", "step"};
  EXPECT_EQ(similar_names("stopps", near), (std::vector<std::string>{"stops", "stop"}));
  EXPECT_EQ(similar_names("stip", near), (std::vector<std::string>{"stop", "step"}));
  EXPECT_TRUE(similar_names("foobar", names).empty());
  EXPECT_TRUE(similar_names("x", names).empty());
}

// Bounded, the distance is exact up to the limit and above it beyond.
TEST(Suggestions, EditDistanceWithinALimit) {
  const std::vector<std::pair<std::string_view, std::string_view>> pairs = {
      {"", ""},          {"", "abc"},          {"sya", "say"},       {"kitten", "sitting"},
      {"setup", "stop"}, {"abcdef", "badcfe"}, {"aaaa", "bbbbbbbb"}, {"list", "live"},
  };
  for (const auto& [a, b] : pairs) {
    const std::size_t exact = edit_distance(a, b);
    for (std::size_t limit = 0; limit <= 9; ++limit) {
      const std::size_t bounded = edit_distance(a, b, limit);
      if (exact <= limit) {
        EXPECT_EQ(bounded, exact) << a << " / " << b << " within " << limit;
      } else {
        EXPECT_GT(bounded, limit) << a << " / " << b << " within " << limit;
      }
    }
  }
}

// Long words: one far longer than every name finds nothing; one a few edits
// from a long name still finds it.
TEST(Suggestions, LongWords) {
  const std::string long_name(300, 'n');
  const std::vector<std::string> names = {"stop", "start", long_name};
  EXPECT_TRUE(similar_names(std::string(1'000'000, 'x'), names).empty());
  EXPECT_TRUE(similar_names(std::string(1'000'000, 'n'), names).empty());
  std::string near = long_name;
  near[10] = 'x';
  near.insert(200, "yy");
  EXPECT_EQ(similar_names(near, names), (std::vector<std::string>{long_name}));
}

}  // namespace
