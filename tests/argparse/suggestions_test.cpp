/*
 * Checks the edit distance between two words and the name suggestions for a mistyped word. The
 * distance is tested first without a limit, and those unlimited results then serve as the
 * yardstick for the limited form. The suggestion cases cover which names are close enough, their
 * order, and very long words.
 */
#include "errors/suggestions.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiv/harness.h"

namespace {

using kiv::argparse::detail::edit_distance;
using kiv::argparse::detail::similar_names;
using kiv::harness::check_eq;

const kiv::harness::Registered edit_distance_case =
    kiv::harness::test("suggestions::edit_distance", [] {
      check_eq(edit_distance("", ""), 0u);
      check_eq(edit_distance("", "abc"), 3u);
      check_eq(edit_distance("live", "live"), 0u);
      check_eq(edit_distance("lve", "live"), 1u);   // insertion
      // A swap of neighbours counts as one edit; with replacements alone this pair would cost 2.
      check_eq(edit_distance("sya", "say"), 1u);    // neighbours swapped
      check_eq(edit_distance("stop", "step"), 1u);  // replacement
      // Drop the 'e' to get "stup", then replace 'u' with 'o'.
      check_eq(edit_distance("setup", "stop"), 2u);
      check_eq(edit_distance("kitten", "sitting"), 3u);
    });

const kiv::harness::Registered closest_first =
    kiv::harness::test("suggestions::closest_first_within_a_third_of_the_word", [] {
      const std::vector<std::string> names = {"setup", "stop", "start", "list", "live"};
      check_eq(similar_names("stpo", names), std::vector<std::string>{"stop"});
      check_eq(similar_names("lis", names), std::vector<std::string>{"list"});
      check_eq(similar_names("lst", names), std::vector<std::string>{"list"});
      // closest first, equally close ones in the names' order
      const std::vector<std::string> near = {"stop", "stops", "step"};
      // A third of six letters allows 2 edits: "stops" is 1 away, "stop" 2 and "step" 3, so "step"
      // is left out and "stops" overtakes "stop", which is listed before it.
      check_eq(similar_names("stopps", near), std::vector<std::string>{"stops", "stop"});
      check_eq(similar_names("stip", near), std::vector<std::string>{"stop", "step"});
      KIV_CHECK(similar_names("foobar", names).empty());
      KIV_CHECK(similar_names("x", names).empty());
    });

// Bounded, the distance is exact up to the limit and above it beyond.
const kiv::harness::Registered edit_distance_within_a_limit =
    kiv::harness::test("suggestions::edit_distance_within_a_limit", [] {
      const std::vector<std::pair<std::string_view, std::string_view>> pairs = {
          {"", ""},          {"", "abc"},          {"sya", "say"},       {"kitten", "sitting"},
          {"setup", "stop"}, {"abcdef", "badcfe"}, {"aaaa", "bbbbbbbb"}, {"list", "live"},
      };
      for (const auto& [a, b] : pairs) {
        KIV_CONTEXT(a);
        KIV_CONTEXT(b);
        const std::size_t exact = edit_distance(a, b);
        // The largest distance among the pairs is 8 ("aaaa" needs four replacements and four
        // insertions), so limits from 0 to 9 reach the exact distance of every pair and go past
        // it.
        for (std::size_t limit = 0; limit <= 9; ++limit) {
          KIV_CONTEXT(limit);
          const std::size_t bounded = edit_distance(a, b, limit);
          if (exact <= limit) {
            check_eq(bounded, exact);
          } else {
            // Beyond the limit just "greater than the limit" is required, not a particular number,
            // which leaves edit_distance free to stop early.
            kiv::harness::check_gt(bounded, limit);
          }
        }
      }
    });

// Long words: one far longer than every name finds nothing; one a few edits
// from a long name still finds it.
const kiv::harness::Registered long_words = kiv::harness::test("suggestions::long_words", [] {
  const std::string long_name(300, 'n');
  const std::vector<std::string> names = {"stop", "start", long_name};
  KIV_CHECK(similar_names(std::string(1'000'000, 'x'), names).empty());
  // Sharing every letter with the long name does not help: 999,700 letters would have to go, far
  // more than a third of the word.
  KIV_CHECK(similar_names(std::string(1'000'000, 'n'), names).empty());
  std::string near = long_name;
  near[10] = 'x';
  // With the replaced letter this makes 3 edits, well within a third of the 302 letters.
  near.insert(200, "yy");
  check_eq(similar_names(near, names), std::vector<std::string>{long_name});
});

}  // namespace
