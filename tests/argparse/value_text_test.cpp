// Each value kind's reading of a command-line text.
#include "kiv/argparse/value_kind.h"

#include <string_view>
#include <vector>

#include "kiv/harness.h"

namespace {

namespace kinds = kiv::argparse::kinds;

// The same reading serves constant trees: it runs at compile time.
static_assert(kinds::U64.read("18446744073709551615").number == UINT64_MAX);
// This is one more than the largest 32-bit value, 4294967295, so the U32 reading must apply its
// own limit and not that of 64 bits.
static_assert(!kinds::U32.read("4294967296").ok());

// The number is compared only when ok is true, so the 0 in a failing row is a filler. For Path and
// Text rows that succeed, 0 is a real expectation.
struct Reading {
  std::string_view name;
  const kiv::argparse::ValueKind* kind;
  std::string_view text;
  bool ok;
  std::uint64_t number;
};

// The two overflow rows catch different mistakes. 18446744073709551616 would wrap to 0, while
// 99999999999999999999 would wrap to 7766279631452241919, which looks like an ordinary number.
// Signs, blanks and exponents are refused because the whole text must be digits. Path takes bytes
// that are not UTF-8 but no empty text; Text is the other way round.
const std::vector<Reading> readings = {
    {"u64_zero", &kinds::U64, "0", true, 0},
    {"u64_leading_zeros", &kinds::U64, "007", true, 7},
    {"u64_largest", &kinds::U64, "18446744073709551615", true, UINT64_MAX},
    {"u64_one_past_largest", &kinds::U64, "18446744073709551616", false, 0},
    {"u64_far_past_largest", &kinds::U64, "99999999999999999999", false, 0},
    {"u64_empty", &kinds::U64, "", false, 0},
    {"u64_minus", &kinds::U64, "-1", false, 0},
    {"u64_plus", &kinds::U64, "+1", false, 0},
    {"u64_trailing_space", &kinds::U64, "1 ", false, 0},
    {"u64_exponent", &kinds::U64, "1e3", false, 0},
    {"u32_largest", &kinds::U32, "4294967295", true, 4294967295u},
    {"u32_one_past_largest", &kinds::U32, "4294967296", false, 0},
    {"path_plain", &kinds::Path, "a", true, 0},
    {"path_any_bytes", &kinds::Path, "\xff\xfe", true, 0},
    {"path_empty", &kinds::Path, "", false, 0},
    {"text_empty", &kinds::Text, "", true, 0},
    {"text_utf8", &kinds::Text, "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x90\xa6", true, 0},
    {"text_invalid_utf8", &kinds::Text, "\xff", false, 0},
    {"flag_true", &kinds::Flag, "true", true, 1},
    {"flag_false", &kinds::Flag, "false", true, 0},
    {"flag_yes", &kinds::Flag, "yes", false, 0},
};

const kiv::harness::Registered reads_each_type =
    kiv::harness::table("value_text::reads_each_type", readings, [](const Reading& c) {
      KIV_CONTEXT(c.text);
      // The reading is reached through the pointer in the row, so one body serves every kind.
      const kiv::argparse::ValueReading reading = c.kind->read(c.text);
      kiv::harness::check_eq(reading.ok(), c.ok);
      if (c.ok) kiv::harness::check_eq(reading.number, c.number);
    });

const kiv::harness::Registered names_the_range =
    kiv::harness::test("value_text::a_bad_number_names_the_range", [] {
      // The parse errors shown to users contain this text, so changing it changes their messages
      // too.
      kiv::harness::require_eq(kinds::U32.read("x").problem,
                               "expected a whole number from 0 to 4294967295");
    });

}  // namespace
