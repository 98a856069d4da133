#include "kiv/argparse/detail/value_text.h"

#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using argparse::ValueType;
using argparse::detail::read_value;

// The same reading serves constant trees: it runs at compile time.
static_assert(read_value(ValueType::U64, "18446744073709551615").number == UINT64_MAX);
static_assert(!read_value(ValueType::U32, "4294967296").ok());

struct Reading {
  ValueType type;
  std::string_view text;
  bool ok;
  std::uint64_t number;
};

TEST(ValueText, ReadsEachType) {
  const std::vector<Reading> cases = {
      {ValueType::U64, "0", true, 0},
      {ValueType::U64, "007", true, 7},
      {ValueType::U64, "18446744073709551615", true, UINT64_MAX},
      {ValueType::U64, "18446744073709551616", false, 0},
      {ValueType::U64, "99999999999999999999", false, 0},
      {ValueType::U64, "", false, 0},
      {ValueType::U64, "-1", false, 0},
      {ValueType::U64, "+1", false, 0},
      {ValueType::U64, "1 ", false, 0},
      {ValueType::U64, "1e3", false, 0},
      {ValueType::U32, "4294967295", true, 4294967295u},
      {ValueType::U32, "4294967296", false, 0},
      {ValueType::Path, "a", true, 0},
      {ValueType::Path, "\xff\xfe", true, 0},  // any bytes
      {ValueType::Path, "", false, 0},
      {ValueType::Text, "", true, 0},
      {ValueType::Text, "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x90\xa6", true, 0},
      {ValueType::Text, "\xff", false, 0},
      {ValueType::Flag, "true", true, 1},
      {ValueType::Flag, "false", true, 0},
      {ValueType::Flag, "yes", false, 0},
  };
  for (const Reading& c : cases) {
    const argparse::detail::ValueReading reading = read_value(c.type, c.text);
    EXPECT_EQ(reading.ok(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(reading.number, c.number) << c.text;
    }
  }
  EXPECT_EQ(read_value(ValueType::U32, "x").problem,
            "expected a whole number from 0 to 4294967295");
}

}  // namespace
