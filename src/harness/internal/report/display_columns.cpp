/*
 * Measures text in terminal columns and cuts it to a given width. Both public functions walk the
 * text one decoded step at a time and take each step's width from the same helper, so a text cut
 * to a width never measures more than that width.
 */
#include "report/display_columns.h"

#include "kiv/text/utf8.h"

namespace kiv::harness::detail {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Tries the ranges one by one; both ends of a range belong to it.
constexpr bool in(char32_t code_point, const auto& ranges) {
  for (const Range& range : ranges) {
    if (code_point >= range.first && code_point <= range.last) return true;
  }
  return false;
}

// The combining marks that are common in names.
constexpr Range combining[] = {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD},
                               {0x0610, 0x061A}, {0x064B, 0x065F}, {0x1AB0, 0x1AFF},
                               {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0xFE20, 0xFE2F}};

// East Asian wide and fullwidth characters and the emoji blocks.
constexpr Range wide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
    {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD}};

// An invalid step is settled first, so its code point is never looked up.
std::size_t columns_of(const text::Utf8Step& step) {
  if (!step.valid) return 1;
  if (in(step.code_point, combining)) return 0;
  return in(step.code_point, wide) ? 2 : 1;
}

}  // namespace

std::size_t display_columns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    const text::Utf8Step step = text::decode_utf8(text, at);
    columns += columns_of(step);
    at += step.length;
  }
  return columns;
}

std::string_view cut_to_columns(std::string_view text, std::size_t columns) {
  std::size_t used = 0;
  for (std::size_t at = 0; at < text.size();) {
    const text::Utf8Step step = text::decode_utf8(text, at);
    used += columns_of(step);
    // Stops before the character that would go over. Two wide characters cut to 3 columns use 2
    // and then 4, so only the first is kept. A combining mark adds nothing and stays with the
    // character before it, even when the width is used up.
    if (used > columns) return text.substr(0, at);
    at += step.length;
  }
  return text;
}

}  // namespace kiv::harness::detail
