/*
 * Pins down the glob syntax through Glob::compile, which returns a variant: either a Glob, whose
 * matches() has to cover the whole text, or a Glob::Error carrying an offset. One table matches
 * texts against valid globs, the other holds malformed ones.
 */
#include "plan/glob.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using kiv::harness::detail::Glob;

struct GlobCase {
  std::string glob;
  std::string text;
  bool matches;
};

TEST(Glob, MatchesWholeTextsAsTheTableSays) {
  const std::vector<GlobCase> cases{
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "net::fetch/x", true},  // `*` crosses `:` and `/`
      {"a*", "ab", true},
      {"a*", "ba", false},
      {"*a", "ba", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"a**b", "ab", true},
      {"*ab", "aab", true},  // the star takes one byte more, then the rest matches
      {"*aab", "aaab", true},
      {"?", "", false},
      {"?", "x", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"[ab]", "b", true},
      {"[ab]", "c", false},
      {"[a-c]x", "bx", true},
      {"[!a-c]", "b", false},
      {"[^a-c]", "d", true},
      {"[]]", "]", true},  // `]` first is a byte of the class
      {"[a-]", "-", true},
      {"[\\]a]", "]", true},
      {"\\*", "*", true},
      {"\\*", "x", false},
      {"\\?\\[", "?[", true},
      {"x[*]", "x*", true},
  };
  for (const GlobCase& c : cases) {
    const auto glob = Glob::compile(c.glob);
    // Ends the test at a glob that does not compile, since std::get on the next line would throw
    // for the Error alternative.
    ASSERT_TRUE(std::holds_alternative<Glob>(glob)) << c.glob;
    EXPECT_EQ(std::get<Glob>(glob).matches(c.text), c.matches) << c.glob << " on " << c.text;
  }
}

TEST(Glob, RefusesWhatIsNotOneAtItsOffset) {
  // The offset is where the broken construct opens, not where reading stopped: "x[z-a]" gives 1,
  // its bracket, rather than the reversed range inside.
  const std::vector<std::pair<std::string, std::size_t>> bad{
      {"ab[cd", 2}, {"[", 0}, {"[!", 0}, {"x[z-a]", 1}, {"abc\\", 3}};
  for (const auto& [source, offset] : bad) {
    const auto glob = Glob::compile(source);
    ASSERT_TRUE(std::holds_alternative<Glob::Error>(glob)) << source;
    EXPECT_EQ(std::get<Glob::Error>(glob).offset, offset) << source;
  }
}

}  // namespace
