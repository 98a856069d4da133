#include "kiv/text/utf8.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiv/harness.h"

namespace {

// Constant command trees check their texts with the same decoder.
static_assert(kiv::text::is_valid_utf8("\xe2\x86\x92"));
// These bytes would decode to U+D800. A wrong answer here stops the build, and so does a validator
// that can no longer run in a constant expression.
static_assert(!kiv::text::is_valid_utf8("\xed\xa0\x80"));

const kiv::harness::Registered decodes =
    kiv::harness::test("utf8::decodes_code_points_and_lengths", [] {
      const std::string input = "a\xC3\xA9\xE2\x86\x92\xF0\x9F\x90\xA6";
      const std::vector<std::pair<char32_t, std::size_t>> expected{
          {U'a', 1}, {U'\u00E9', 2}, {U'\u2192', 3}, {U'\U0001F426', 4}};
      std::size_t at = 0;
      for (const auto& [code_point, length] : expected) {
        const kiv::text::Utf8Step step = kiv::text::decode_utf8(input, at);
        KIV_CONTEXT(at);
        KIV_CHECK(step.valid);
        kiv::harness::check_eq(step.code_point, code_point);
        kiv::harness::check_eq(step.length, length);
        at += step.length;
      }
      kiv::harness::check_eq(at, input.size());
    });

const kiv::harness::Registered validity =
    kiv::harness::test("utf8::validity_at_every_boundary_of_the_well_formed_table", [] {
      const std::vector<std::pair<std::string_view, bool>> cases = {
          {"plain", true},
          {"", true},
          {"\xc2\xa0", true},           // smallest two-byte form
          {"\xe0\xa0\x80", true},       // smallest three-byte form
          {"\xed\x9f\xbf", true},       // just below the surrogates
          {"\xf0\x90\x80\x80", true},   // smallest four-byte form
          {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
          {"\xc0\xaf", false},          // overlong
          {"\xc1\xbf", false},          // overlong
          {"\xe0\x80\xaf", false},      // overlong
          {"\xed\xa0\x80", false},      // surrogate
          {"\xf0\x8f\xbf\xbf", false},  // overlong
          {"\xf4\x90\x80\x80", false},  // above U+10FFFF
          {"\xf5\x80\x80\x80", false},  // no such lead byte
          {"\xe2\x86", false},          // cut short
          {"\x80", false},              // continuation alone
          {"\xe2\x28\xa1", false},      // a continuation missing
          {"a\xe2\x86\x92"
           "b\xfe",
           false},
      };
      for (const auto& [input, valid] : cases) {
        KIV_CONTEXT(input);
        kiv::harness::check_eq(kiv::text::is_valid_utf8(input), valid);
      }
    });

const kiv::harness::Registered lossy =
    kiv::harness::test("utf8::lossy_text_replaces_each_maximal_invalid_subpart", [] {
      const std::string replacement = "\xEF\xBF\xBD";
      const std::vector<std::pair<std::string, std::string>> cases{
          {"plain", "plain"},
          {"\xE2\x86\x92 \xE2\x80\x94 \xF0\x9F\x90\xA6",
           "\xE2\x86\x92 \xE2\x80\x94 \xF0\x9F\x90\xA6"},
          {"a\xFFz", "a" + replacement + "z"},
          {"\x80", replacement},                                      // lone continuation
          {"\xE2\x86", replacement},                                  // cut short at the end
          {"\xE2\x86z", replacement + "z"},                           // cut short before ASCII
          {"\xC0\xAF", replacement + replacement},                    // overlong
          {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
          {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
          {std::string("nul\0in", 6), std::string("nul\0in", 6)},
      };
      for (const auto& [input, expected] : cases) {
        std::string out;
        kiv::text::append_lossy_utf8(out, input);
        KIV_CONTEXT(input);
        kiv::harness::check_eq(out, expected);
      }
    });

const kiv::harness::Registered encodes =
    kiv::harness::test("utf8::encodes_each_length_and_only_scalar_values", [] {
      std::string out;
      for (const char32_t code_point : {U'a', U'\u00E9', U'\u2192', U'\U0001F426', U'\U0010FFFF'}) {
        kiv::text::append_utf8(out, code_point);
      }
      kiv::harness::check_eq(out, "a\xC3\xA9\xE2\x86\x92\xF0\x9F\x90\xA6\xF4\x8F\xBF\xBF");
      // A surrogate or a number above U+10FFFF would make invalid UTF-8.
      for (const char32_t code_point :
           {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        std::string replaced;
        kiv::text::append_utf8(replaced, code_point);
        KIV_CONTEXT(static_cast<std::uint32_t>(code_point));
        kiv::harness::check_eq(replaced, "\xEF\xBF\xBD");
      }
    });

static_assert(kiv::text::count_characters("caf\xC3\xA9") == 4);
static_assert(kiv::text::utf8_prefix("caf\xC3\xA9", 4) == "caf");

// Columns for aligned text: a character is one, and so is an invalid
// sequence, which shows as one U+FFFD.
const kiv::harness::Registered counts = kiv::harness::test("utf8::counts_characters", [] {
  const std::vector<std::pair<std::string_view, std::size_t>> cases = {
      {"", 0},
      {"kiv", 3},
      {"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x90\xA6", 8},
      {"\xE2\x86z", 2},     // a cut-short sequence, then z
      {"\xED\xA0\x80", 3},  // a surrogate: three invalid bytes
      {"\x80\x80", 2},
  };
  for (const auto& [input, count] : cases) {
    KIV_CONTEXT(input);
    kiv::harness::check_eq(kiv::text::count_characters(input), count);
  }
});

struct Cut {
  std::string_view text;
  std::size_t max_bytes;
  std::string_view kept;
};

// A character, or an invalid sequence, stays whole or goes whole; so does
// one that the text itself cuts at that end, as a text cut from a longer
// one may be.
const kiv::harness::Registered prefixes =
    kiv::harness::test("utf8::a_prefix_never_ends_inside_a_character", [] {
      for (const Cut& cut : {
               Cut{"kiv", 10, "kiv"}, Cut{"kiv", 2, "ki"}, Cut{"kiv", 0, ""}, Cut{"", 4, ""},
               Cut{"a\xC3\xA9", 2, "a"}, Cut{"a\xC3\xA9", 3, "a\xC3\xA9"},
               Cut{"\xF0\x9F\x90\xA6z", 3, ""}, Cut{"\xF0\x9F\x90\xA6z", 4, "\xF0\x9F\x90\xA6"},
               Cut{"ab\xE2\x86", 10, "ab"},               // cut short by the end
               Cut{"\xE2\x86z", 1, ""},                   // an invalid sequence is whole
               Cut{"ab\xFF", 10, "ab\xFF"},               // so is an invalid byte
               Cut{"a\x80\x80\x80\x80", 3, "a\x80\x80"},  // lone continuations, one each
           }) {
        KIV_CONTEXT(cut.text);
        KIV_CONTEXT(cut.max_bytes);
        kiv::harness::check_eq(kiv::text::utf8_prefix(cut.text, cut.max_bytes), cut.kept);
      }
    });

const kiv::harness::Registered suffixes =
    kiv::harness::test("utf8::a_suffix_never_begins_inside_a_character", [] {
      for (const Cut& cut : {
               Cut{"kiv", 10, "kiv"}, Cut{"kiv", 2, "iv"}, Cut{"kiv", 0, ""},
               Cut{"\xC3\xA9z", 2, "z"}, Cut{"\xC3\xA9z", 3, "\xC3\xA9z"},
               Cut{"z\xF0\x9F\x90\xA6", 3, ""},
               Cut{"\xE2\x86z", 2, "z"},                 // inside an invalid sequence
               Cut{"\x90\xA6z", 10, "z"},                // begun before the text
               Cut{"\x80\x80\x80\x80z", 10, "\x80z"},    // at most three bytes of it
               Cut{"a\x80\x80\x80\x80", 2, "\x80\x80"},  // lone continuations, one each
           }) {
        KIV_CONTEXT(cut.text);
        KIV_CONTEXT(cut.max_bytes);
        kiv::harness::check_eq(kiv::text::utf8_suffix(cut.text, cut.max_bytes), cut.kept);
      }
    });

}  // namespace
