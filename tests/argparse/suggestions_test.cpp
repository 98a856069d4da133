#include "errors/suggestions.h"

#include <string>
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

}  // namespace
