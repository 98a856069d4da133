/*
 * Checks how the text of an argument is read as a value of its declared type, and which texts are
 * refused. Two static assertions prove that the reader works in constant expressions; a table then
 * runs it over the edge cases of each type, and a last case pins the wording for a bad number.
 */
#include "kiv/argparse/detail/value_text.h"

#include <string_view>
#include <vector>

#include "kiv/harness.h"

namespace {

using kiv::argparse::ValueType;
using kiv::argparse::detail::read_value;

// The same reading serves constant trees: it runs at compile time.
static_assert(read_value(ValueType::U64, "18446744073709551615").number == UINT64_MAX);
// One past the largest 32-bit number must be refused, not wrapped round to 0.
static_assert(!read_value(ValueType::U32, "4294967296").ok());

struct Reading {
  std::string_view name;
  ValueType type;
  std::string_view text;
  bool ok;
  // Compared only when the text is accepted, so the 0 in refused rows is a filler. Accepted paths
  // and texts leave the number at 0, and flags give 1 or 0.
  std::uint64_t number;
};

// Stands above the test that uses it because constants in one file are initialised from top to
// bottom. Path and Text differ on purpose: a path may hold bytes that are not UTF-8 but may not be
// empty, while a text may be empty but must be valid UTF-8.
const std::vector<Reading> readings = {
    {"u64_zero", ValueType::U64, "0", true, 0},
    {"u64_leading_zeros", ValueType::U64, "007", true, 7},
    {"u64_largest", ValueType::U64, "18446744073709551615", true, UINT64_MAX},
    {"u64_one_past_largest", ValueType::U64, "18446744073709551616", false, 0},
    {"u64_far_past_largest", ValueType::U64, "99999999999999999999", false, 0},
    {"u64_empty", ValueType::U64, "", false, 0},
    {"u64_minus", ValueType::U64, "-1", false, 0},
    {"u64_plus", ValueType::U64, "+1", false, 0},
    {"u64_trailing_space", ValueType::U64, "1 ", false, 0},
    {"u64_exponent", ValueType::U64, "1e3", false, 0},
    {"u32_largest", ValueType::U32, "4294967295", true, 4294967295u},
    {"u32_one_past_largest", ValueType::U32, "4294967296", false, 0},
    {"path_plain", ValueType::Path, "a", true, 0},
    {"path_any_bytes", ValueType::Path, "\xff\xfe", true, 0},
    {"path_empty", ValueType::Path, "", false, 0},
    {"text_empty", ValueType::Text, "", true, 0},
    {"text_utf8", ValueType::Text, "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x90\xa6", true, 0},
    {"text_invalid_utf8", ValueType::Text, "\xff", false, 0},
    {"flag_true", ValueType::Flag, "true", true, 1},
    {"flag_false", ValueType::Flag, "false", true, 0},
    {"flag_yes", ValueType::Flag, "yes", false, 0},
};

const kiv::harness::Registered reads_each_type =
    kiv::harness::table("value_text::reads_each_type", readings, [](const Reading& c) {
      KIV_CONTEXT(c.text);
      const kiv::argparse::detail::ValueReading reading = read_value(c.type, c.text);
      kiv::harness::check_eq(reading.ok(), c.ok);
      if (c.ok) kiv::harness::check_eq(reading.number, c.number);
    });

const kiv::harness::Registered names_the_range =
    kiv::harness::test("value_text::a_bad_number_names_the_range", [] {
      // The text is not a number at all, yet the message still gives the full range of the type,
      // up to 2^32 - 1.
      kiv::harness::require_eq(read_value(ValueType::U32, "x").problem,
                               "expected a whole number from 0 to 4294967295");
    });

}  // namespace
