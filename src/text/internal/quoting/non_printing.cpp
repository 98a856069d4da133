#include <algorithm>
#include <array>

#include "kiv/text/quote.h"

namespace kiv::text {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Every character outside printable ASCII that the quoted form escapes, in
// order; is_non_printing finds the noncharacters that end each plane by
// their bits. As of Unicode 15 the set is the general categories Cc, Cf,
// Zl, Zp and Co, the Default_Ignorable_Code_Point property (its unassigned
// code points included: a terminal shows none of them), the noncharacters,
// and the braille blank U+2800, which prints as a space but is a letter to
// every rule that trims or splits at blanks. tests/text/unicode_data_test.cpp
// holds the table to the Unicode data files.
constexpr std::array kNonPrinting{
    Range{0x00, 0x1f},         // C0 controls
    Range{0x7f, 0x9f},         // DEL, C1 controls
    Range{0xad, 0xad},         // soft hyphen
    Range{0x34f, 0x34f},       // combining grapheme joiner
    Range{0x600, 0x605},       // Arabic number signs
    Range{0x61c, 0x61c},       // Arabic letter mark
    Range{0x6dd, 0x6dd},       // Arabic end of ayah
    Range{0x70f, 0x70f},       // Syriac abbreviation mark
    Range{0x890, 0x891},       // Arabic pound and piastre marks above
    Range{0x8e2, 0x8e2},       // Arabic disputed end of ayah
    Range{0x115f, 0x1160},     // Hangul choseong and jungseong fillers
    Range{0x17b4, 0x17b5},     // Khmer inherent vowels
    Range{0x180b, 0x180f},     // Mongolian variation selectors, vowel separator
    Range{0x200b, 0x200f},     // zero-width space, joiners, direction marks
    Range{0x2028, 0x202e},     // line and paragraph separators, embeddings, overrides
    Range{0x2060, 0x206f},     // word joiner, invisible operators, isolates, deprecated formats
    Range{0x2800, 0x2800},     // braille pattern blank
    Range{0x3164, 0x3164},     // Hangul filler
    Range{0xe000, 0xf8ff},     // private use
    Range{0xfdd0, 0xfdef},     // noncharacters
    Range{0xfe00, 0xfe0f},     // variation selectors
    Range{0xfeff, 0xfeff},     // byte-order mark
    Range{0xffa0, 0xffa0},     // halfwidth Hangul filler
    Range{0xfff0, 0xfffb},     // unassigned default-ignorables, interlinear annotation
    Range{0x110bd, 0x110bd},   // Kaithi number sign
    Range{0x110cd, 0x110cd},   // Kaithi number sign above
    Range{0x13430, 0x1343f},   // Egyptian hieroglyph format controls
    Range{0x1bca0, 0x1bca3},   // shorthand format controls
    Range{0x1d173, 0x1d17a},   // musical symbol format controls
    Range{0xe0000, 0xe0fff},   // tags, variation selectors supplement, the rest unassigned
    Range{0xf0000, 0x10ffff},  // planes 15 and 16: private use
};

constexpr bool sorted_and_apart() {
  for (std::size_t i = 0; i < kNonPrinting.size(); ++i) {
    if (kNonPrinting[i].first > kNonPrinting[i].last) return false;
    if (i > 0 && kNonPrinting[i - 1].last >= kNonPrinting[i].first) return false;
  }
  return true;
}
static_assert(sorted_and_apart(), "the lookup below needs ranges in order, without overlap");

}  // namespace

bool is_non_printing(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7f) return false;
  // U+xFFFE and U+xFFFF, the two noncharacters that end every plane.
  if ((code_point & 0xfffe) == 0xfffe) return code_point <= 0x10ffff;
  // The first range that ends at or after the code point is the only one
  // that can hold it.
  const auto* range = std::lower_bound(
      kNonPrinting.begin(), kNonPrinting.end(), code_point,
      [](const Range& candidate, char32_t value) { return candidate.last < value; });
  return range != kNonPrinting.end() && range->first <= code_point;
}

}  // namespace kiv::text
