/*
 * Checks which names a Filter selects, each row building a fresh one from its lists and flag. A
 * name is selected when no skip matches it and either the filter list is empty or at least one
 * filter matches.
 */
#include "plan/filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FilterCase {
  std::vector<std::string> filters;
  std::vector<std::string> skips;
  // Governs skips as well as filters: the skip "live" removes "parse_live_list" as a substring,
  // but leaves it selected when whole names must be equal.
  bool exact;
  std::string name;
  bool selected;
};

TEST(Filter, SelectsByFiltersAndSkipsAsTheTableSays) {
  const std::vector<FilterCase> cases{
      {{}, {}, false, "parse_send", true},
      {{"live"}, {}, false, "parse_deliver_alias", true},  // inside "deliver"
      {{"live"}, {}, false, "parse_send", false},
      {{"parse_stop"}, {}, false, "parse_stop_all", true},
      {{"parse_stop"}, {}, true, "parse_stop_all", false},
      {{"parse_ring"}, {}, true, "parse_ring", true},
      {{"parse_ring"}, {}, true, "parse_ring_without_from", false},
      {{"ring", "send"}, {}, false, "parse_send", true},  // a union of filters
      {{"ring", "send"}, {}, false, "parse_list", false},
      {{}, {"live"}, false, "parse_live_list", false},
      {{}, {"live"}, true, "parse_live_list", true},
      {{}, {"parse_live_list"}, true, "parse_live_list", false},
      {{}, {"parse", "live"}, false, "reject_unknown_subcommand", true},
      {{}, {"parse", "live"}, false, "live_start_default_period_is_480", false},
      {{"parse"}, {"parse_send"}, false, "parse_send_deferred", false},  // skips win
      {{""}, {}, false, "parse_send", true},  // the empty text is in every name
      {{""}, {}, true, "parse_send", false},
  };
  for (const FilterCase& c : cases) {
    const kiv::harness::detail::Filter filter(c.filters, c.skips, c.exact);
    // A failed row does not stop the loop, so the streamed values have to tell which row it was.
    EXPECT_EQ(filter.matches(c.name), c.selected)
        << c.name << " exact=" << c.exact << " filters=" << c.filters.size()
        << " skips=" << c.skips.size();
  }
}

}  // namespace
