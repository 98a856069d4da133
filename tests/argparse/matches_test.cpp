// Reading parse matches: taking values out, subcommands, given vs default,
// and the reads that are programming defects.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/argparse/parser.h"
#include "kiv/harness.h"
#include "test_grammar.h"

namespace {

using kiv::argparse::Matches;

// Stops the case when the line does not parse: there are no matches to
// read then.
Matches parsed(const std::vector<std::string_view>& argv) {
  // The matches refer to the texts in argv, so the vector is taken by reference and has to belong
  // to the caller; a copy made here would be gone by the time they are read.
  kiv::argparse::Result<Matches> result = kiv::argparse::parse(test_grammar::kTool, argv);
  if (!result) kiv::harness::unexpected_error(result.error().message());
  return std::move(result).value();
}

// Each case gets a fresh one. The vector outlives the matches, which refer
// to its texts.
struct MatchesFixture {
  // Stops the case when there is no subcommand to take.
  Matches subcommand_of(Matches& root) {
    // Taking the subcommand removes it from root, so a second call on the same matches stops the
    // case. The name is dropped and only the matches are handed on, independent of root from then
    // on.
    std::optional<kiv::argparse::Subcommand> sub = root.take_subcommand();
    if (!sub) kiv::harness::fail("no subcommand");
    return std::move(sub->matches);
  }
  // A case may assign a second command line to it. Matches from the first line must not be read
  // after that, and the cases here finish with them before they assign.
  std::vector<std::string_view> argv;
};

const kiv::harness::Registered taking_removes_the_value = kiv::harness::test<
    MatchesFixture>("matches::taking_removes_the_value", [](MatchesFixture& fixture) {
  fixture.argv = {"tool", "put", "k", "--count", "7", "--tag", "a", "--tag", "b", "-v"};
  Matches root = parsed(fixture.argv);
  Matches put = fixture.subcommand_of(root);
  // A single value can be taken once. The second read gives nullopt, the same answer as for an
  // argument that was absent from the start.
  kiv::harness::check_eq(put.take_one<std::string>("key"), "k");
  kiv::harness::check_eq(put.take_one<std::string>("key"), std::nullopt);
  kiv::harness::check_eq(put.take_one<std::uint64_t>("count"), 7u);
  kiv::harness::check_eq(put.take_one<std::uint64_t>("count"), std::nullopt);
  // A flag that was taken reads as nullopt and not as false, so the two must not be treated alike:
  // false is what a flag holds when the line did not give it.
  kiv::harness::check_eq(put.take_one<bool>("verbose"), true);
  kiv::harness::check_eq(put.take_one<bool>("verbose"), std::nullopt);
  kiv::harness::check_eq(put.take_all<std::string>("tag"), (std::vector<std::string>{"a", "b"}));
  // With nothing left the answer is nullopt, not an empty vector.
  kiv::harness::check_eq(put.take_all<std::string>("tag"), std::nullopt);
  // taking one of several leaves the rest, in order
  fixture.argv = {"tool", "cat", "x", "y", "z"};
  Matches root2 = parsed(fixture.argv);
  Matches cat = fixture.subcommand_of(root2);
  // For an argument with several values take_one removes the first, here "x", so the take_all that
  // follows finds "y" and "z".
  kiv::harness::check_eq(cat.take_one<std::filesystem::path>("files"), std::filesystem::path("x"));
  kiv::harness::check_eq(cat.take_all<std::filesystem::path>("files"),
                         (std::vector<std::filesystem::path>{"y", "z"}));
});

const kiv::harness::Registered absent_values_and_defaults = kiv::harness::test<MatchesFixture>(
    "matches::absent_values_and_defaults", [](MatchesFixture& fixture) {
      fixture.argv = {"tool", "put", "k"};
      Matches root = parsed(fixture.argv);
      Matches put = fixture.subcommand_of(root);
      // not given, no default: absent
      kiv::harness::check_eq(put.take_one<std::string>("message"), std::nullopt);
      // The type has to be the declared one even when there is no value to read, since a mismatch
      // stops the program instead of giving nullopt.
      kiv::harness::check_eq(put.take_one<std::uint32_t>("limit"), std::nullopt);
      kiv::harness::check_eq(put.take_all<std::string>("tag"), std::nullopt);
      // defaults and absent flags hold values, but do not count as given
      KIV_CHECK(!put.given("mode"));
      // The flag holds false all the same, so given is the way to tell a flag left out from one
      // that was set.
      KIV_CHECK(!put.given("verbose"));
      KIV_CHECK(put.given("key"));
      kiv::harness::check_eq(put.take_one<std::string>("mode"), "fast");
      kiv::harness::check_eq(put.take_one<std::uint64_t>("count"), 3u);
      kiv::harness::check_eq(put.take_one<bool>("quiet"), false);
      // a default is taken out like any value; given is not changed by taking
      kiv::harness::check_eq(put.take_one<std::string>("mode"), std::nullopt);
      KIV_CHECK(put.given("key"));
    });

const kiv::harness::Registered subcommands_by_canonical_name = kiv::harness::test<MatchesFixture>(
    "matches::subcommands_by_canonical_name", [](MatchesFixture& fixture) {
      fixture.argv = {"tool", "job", "halt"};
      Matches root = parsed(fixture.argv);
      kiv::harness::check_eq(root.subcommand_name(), "job");
      kiv::harness::check_eq(root.subcommand_name(),
                             "job");  // reading the name does not take it
      // Name and matches come out together, and the root keeps neither: the checks below find both
      // its subcommand name and a second take empty.
      std::optional<kiv::argparse::Subcommand> job = root.take_subcommand();
      KIV_REQUIRE(job);
      kiv::harness::check_eq(job->name, "job");
      // The matches carry their own command, so the name can still be read from them after they
      // have left the root.
      kiv::harness::check_eq(job->matches.command().name(), "job");
      kiv::harness::check_eq(root.subcommand_name(), std::nullopt);  // taken out
      KIV_CHECK(!root.take_subcommand());
      kiv::harness::check_eq(job->matches.subcommand_name(),
                             "stop");  // alias "halt" recorded as "stop"
      std::optional<kiv::argparse::Subcommand> stop = job->matches.take_subcommand();
      KIV_REQUIRE(stop);
      kiv::harness::check_eq(stop->matches.command().name(), "stop");
      // The innermost command has no subcommand, and asking for its name gives nullopt rather than
      // stopping.
      kiv::harness::check_eq(stop->matches.subcommand_name(), std::nullopt);
      // each level reads its own values only: job's flag is not start's
      fixture.argv = {"tool", "job", "--dry-run", "start", "1", "--fast"};
      Matches root2 = parsed(fixture.argv);
      Matches job2 = fixture.subcommand_of(root2);
      Matches start = fixture.subcommand_of(job2);
      kiv::harness::check_eq(start.take_one<bool>("fast"), true);
      // Read after start was taken out of job2, so removing a subcommand leaves the parent's own
      // values in place. Values are read by id, "dry_run" with an underscore, though the option is
      // typed "--dry-run".
      kiv::harness::check_eq(job2.take_one<bool>("dry_run"), true);
      kiv::harness::check_eq(start.take_one<std::string>("id"), "1");
    });

const kiv::harness::Registered matches_outlive_their_parent = kiv::harness::test<MatchesFixture>(
    "matches::matches_outlive_their_parent", [](MatchesFixture& fixture) {
      fixture.argv = {"tool", "job", "start", "9"};
      // Declared outside the block so that it outlives root and job, which are destroyed at the
      // closing brace. The argument vector belongs to the fixture and stays alive, so what is
      // tested is independence from the parents alone.
      std::optional<Matches> start;
      {
        Matches root = parsed(fixture.argv);
        Matches job = fixture.subcommand_of(root);
        start.emplace(fixture.subcommand_of(job));
      }
      kiv::harness::check_eq(start->take_one<std::string>("id"), "9");
    });

const kiv::harness::Registered reading_an_undeclared_id_stops = kiv::harness::test<MatchesFixture>(
    "matches::reading_an_undeclared_id_stops", [](MatchesFixture& fixture) {
      fixture.argv = {"tool", "put", "k"};
      Matches root = parsed(fixture.argv);
      Matches put = fixture.subcommand_of(root);
      // An id the command does not declare is a mistake in the calling code, not in the command
      // line. It stops the program with the command and id named, where a nullopt would look like
      // an argument the user left out.
      kiv::harness::check_death([&] { put.take_one<std::string>("colour"); },
                                "command 'put', id 'colour'.*declares no");
      kiv::harness::check_death([&] { put.take_all<std::string>("colour"); }, "id 'colour'");
      // The answer is thrown away on purpose, as the call itself has to stop.
      kiv::harness::check_death([&] { static_cast<void>(put.given("colour")); }, "id 'colour'");
    });

const kiv::harness::Registered reading_with_another_type_stops = kiv::harness::test<MatchesFixture>(
    "matches::reading_with_another_type_stops", [](MatchesFixture& fixture) {
      fixture.argv = {"tool", "put", "k"};
      Matches root = parsed(fixture.argv);
      Matches put = fixture.subcommand_of(root);
      // Here count holds its default, while limit and file below hold nothing. All three must
      // stop, so the type is checked against the declaration and not against a stored value.
      kiv::harness::check_death([&] { put.take_one<std::string>("count"); },
                                "command 'put', id 'count'.*declared as U64, read as Text");
      // A 32-bit number is not widened on reading, although each of its values would fit in 64
      // bits.
      kiv::harness::check_death([&] { put.take_one<std::uint64_t>("limit"); },
                                "id 'limit'.*declared as U32, read as U64");
      kiv::harness::check_death([&] { put.take_all<std::string>("file"); },
                                "id 'file'.*declared as Path, read as Text");
      kiv::harness::check_death([&] { put.take_one<std::string>("verbose"); },
                                "id 'verbose'.*declared as Flag");
    });

}  // namespace
