#include "report/junit_case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using kiv::harness::detail::junit_case_name;

struct Split {
  std::string_view case_name;
  std::string_view classname;
  std::string_view name;
};

// The class is the name up to its last `::`, else up to its last `.`,
// else the program's; separators inside paired brackets, at either end,
// or between two digits do not count.
constexpr Split splits[] = {
    {"parse_send", "program", "parse_send"},
    {"read_u64::zero", "read_u64", "zero"},
    {"net::tcp::connects", "net::tcp", "connects"},
    {"parser.reads_empty", "parser", "reads_empty"},
    {"a.b.c", "a.b", "c"},
    {"a.b::c.d", "a.b", "c.d"},
    {"scales::1.5", "scales", "1.5"},
    {"version_1.5", "program", "version_1.5"},
    {"sum<std::string>", "program", "sum<std::string>"},
    {"sum<std::string>::row", "sum<std::string>", "row"},
    {"call(a::b)", "program", "call(a::b)"},
    {"map[k.v]", "program", "map[k.v]"},
    {"ptr->get::x", "ptr->get", "x"},
    {"a<b::c", "a<b", "c"},
    {"::leading", "program", "::leading"},
    {"trailing::", "program", "trailing::"},
    {".hidden", "program", ".hidden"},
    {"end.", "program", "end."},
    {"a:::b", "a:", "b"},
    {"a:b", "program", "a:b"},
    {"", "program", ""},
};

TEST(JunitCaseName, SplitsTheClassOffByTheDocumentedRule) {
  for (const Split& split : splits) {
    const auto named = junit_case_name(split.case_name, "program");
    EXPECT_EQ(named.classname, split.classname) << split.case_name;
    EXPECT_EQ(named.name, split.name) << split.case_name;
  }
}

// The class and the name are the whole name's own text, nothing dropped
// but the separator.
TEST(JunitCaseName, KeepsEveryOtherCharacter) {
  for (const Split& split : splits) {
    const auto named = junit_case_name(split.case_name, "program");
    if (named.classname.data() == std::string_view("program").data()) continue;
    const std::size_t separator =
        split.case_name.size() - named.classname.size() - named.name.size();
    EXPECT_TRUE(separator == 1 || separator == 2) << split.case_name;
    EXPECT_EQ(std::string(named.classname) +
                  std::string(split.case_name.substr(named.classname.size(), separator)) +
                  std::string(named.name),
              split.case_name);
  }
}

}  // namespace
