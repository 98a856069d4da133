// Reading parse matches: taking values out, subcommands, given vs default,
// and the reads that are programming defects.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/argparse/parser.h"
#include "test_grammar.h"

namespace {

using argparse::Matches;

Matches parsed(const std::vector<std::string_view>& argv) {
  argparse::Result<Matches> result = argparse::parse(test_grammar::kTool, argv);
  if (!result) ADD_FAILURE() << result.error().message();
  return std::move(result).value();
}

// The vector outlives the matches, which refer to its texts.
class MatchesTest : public ::testing::Test {
 protected:
  Matches subcommand_of(Matches& root) {
    std::optional<argparse::Subcommand> sub = root.take_subcommand();
    if (!sub) ADD_FAILURE() << "no subcommand";
    return std::move(sub->matches);
  }
  std::vector<std::string_view> argv_;
};

TEST_F(MatchesTest, TakingRemovesTheValue) {
  argv_ = {"tool", "put", "k", "--count", "7", "--tag", "a", "--tag", "b", "-v"};
  Matches root = parsed(argv_);
  Matches put = subcommand_of(root);
  EXPECT_EQ(put.take_one<std::string>("key"), "k");
  EXPECT_EQ(put.take_one<std::string>("key"), std::nullopt);
  EXPECT_EQ(put.take_one<std::uint64_t>("count"), 7u);
  EXPECT_EQ(put.take_one<std::uint64_t>("count"), std::nullopt);
  EXPECT_EQ(put.take_one<bool>("verbose"), true);
  EXPECT_EQ(put.take_one<bool>("verbose"), std::nullopt);
  EXPECT_EQ(put.take_all<std::string>("tag"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(put.take_all<std::string>("tag"), std::nullopt);
  // taking one of several leaves the rest, in order
  argv_ = {"tool", "cat", "x", "y", "z"};
  Matches root2 = parsed(argv_);
  Matches cat = subcommand_of(root2);
  EXPECT_EQ(cat.take_one<std::filesystem::path>("files"), std::filesystem::path("x"));
  EXPECT_EQ(cat.take_all<std::filesystem::path>("files"),
            (std::vector<std::filesystem::path>{"y", "z"}));
}

TEST_F(MatchesTest, AbsentValuesAndDefaults) {
  argv_ = {"tool", "put", "k"};
  Matches root = parsed(argv_);
  Matches put = subcommand_of(root);
  // not given, no default: absent
  EXPECT_EQ(put.take_one<std::string>("message"), std::nullopt);
  EXPECT_EQ(put.take_one<std::uint32_t>("limit"), std::nullopt);
  EXPECT_EQ(put.take_all<std::string>("tag"), std::nullopt);
  // defaults and absent flags hold values, but do not count as given
  EXPECT_FALSE(put.given("mode"));
  EXPECT_FALSE(put.given("verbose"));
  EXPECT_TRUE(put.given("key"));
  EXPECT_EQ(put.take_one<std::string>("mode"), "fast");
  EXPECT_EQ(put.take_one<std::uint64_t>("count"), 3u);
  EXPECT_EQ(put.take_one<bool>("quiet"), false);
  // a default is taken out like any value; given is not changed by taking
  EXPECT_EQ(put.take_one<std::string>("mode"), std::nullopt);
  EXPECT_TRUE(put.given("key"));
}

TEST_F(MatchesTest, SubcommandsByCanonicalName) {
  argv_ = {"tool", "job", "halt"};
  Matches root = parsed(argv_);
  EXPECT_EQ(root.subcommand_name(), "job");
  EXPECT_EQ(root.subcommand_name(), "job");  // reading the name does not take it
  std::optional<argparse::Subcommand> job = root.take_subcommand();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->name, "job");
  EXPECT_EQ(job->matches.command().name(), "job");
  EXPECT_EQ(root.subcommand_name(), std::nullopt);  // taken out
  EXPECT_FALSE(root.take_subcommand());
  EXPECT_EQ(job->matches.subcommand_name(), "stop");  // alias "halt" recorded as "stop"
  std::optional<argparse::Subcommand> stop = job->matches.take_subcommand();
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->matches.command().name(), "stop");
  EXPECT_EQ(stop->matches.subcommand_name(), std::nullopt);
  // each level reads its own values only: job's flag is not start's
  argv_ = {"tool", "job", "--dry-run", "start", "1", "--fast"};
  Matches root2 = parsed(argv_);
  Matches job2 = subcommand_of(root2);
  Matches start = subcommand_of(job2);
  EXPECT_EQ(start.take_one<bool>("fast"), true);
  EXPECT_EQ(job2.take_one<bool>("dry_run"), true);
  EXPECT_EQ(start.take_one<std::string>("id"), "1");
}

TEST_F(MatchesTest, MatchesOutliveTheirParent) {
  argv_ = {"tool", "job", "start", "9"};
  std::optional<Matches> start;
  {
    Matches root = parsed(argv_);
    Matches job = subcommand_of(root);
    start.emplace(subcommand_of(job));
  }
  EXPECT_EQ(start->take_one<std::string>("id"), "9");
}

using MatchesDeathTest = MatchesTest;

TEST_F(MatchesDeathTest, ReadingAnUndeclaredIdStops) {
  argv_ = {"tool", "put", "k"};
  Matches root = parsed(argv_);
  Matches put = subcommand_of(root);
  EXPECT_DEATH(put.take_one<std::string>("colour"), "command 'put', id 'colour'.*declares no");
  EXPECT_DEATH(put.take_all<std::string>("colour"), "id 'colour'");
  EXPECT_DEATH(static_cast<void>(put.given("colour")), "id 'colour'");
}

TEST_F(MatchesDeathTest, ReadingWithAnotherTypeStops) {
  argv_ = {"tool", "put", "k"};
  Matches root = parsed(argv_);
  Matches put = subcommand_of(root);
  EXPECT_DEATH(put.take_one<std::string>("count"),
               "command 'put', id 'count'.*declared as U64, read as Text");
  EXPECT_DEATH(put.take_one<std::uint64_t>("limit"), "id 'limit'.*declared as U32, read as U64");
  EXPECT_DEATH(put.take_all<std::string>("file"), "id 'file'.*declared as Path, read as Text");
  EXPECT_DEATH(put.take_one<std::string>("verbose"), "id 'verbose'.*declared as Flag");
}

}  // namespace
