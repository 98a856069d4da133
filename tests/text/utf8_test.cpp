#include "kiv/text/utf8.h"

#include <string>
#include <utility>
#include <vector>

#include "kiv/harness.h"

namespace {

// Constant command trees check their texts with the same decoder.
static_assert(kiv::text::is_valid_utf8("\xe2\x86\x92"));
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

const kiv::harness::Registered encodes = kiv::harness::test("utf8::encodes_each_length", [] {
  std::string out;
  for (const char32_t code_point : {U'a', U'\u00E9', U'\u2192', U'\U0001F426', U'\U0010FFFF'}) {
    kiv::text::append_utf8(out, code_point);
  }
  kiv::harness::check_eq(out, "a\xC3\xA9\xE2\x86\x92\xF0\x9F\x90\xA6\xF4\x8F\xBF\xBF");
});

}  // namespace
