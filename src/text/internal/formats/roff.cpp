#include "kiv/text/roff.h"

#include "encoding/units.h"

namespace kiv::text {
namespace {

using detail::Piece;
using detail::replaced_by;
using detail::Unit;

// What the three rules share: invalid sequences, controls and the
// backslash. Every other unit is kept.
Piece common(const Unit& unit) {
  if (!unit.valid) return replaced_by(detail::kReplacement);
  if (detail::is_ascii_control(unit.code_point)) return replaced_by(" ");
  if (unit.code_point == '\\') return replaced_by("\\e");
  return detail::as_is();
}

template <class Rule>
std::string encoded(std::string_view text, Rule&& rule) {
  std::string out;
  out.reserve(text.size());
  detail::append_encoded(out, text, rule);
  return out;
}

}  // namespace

std::string roff_word(std::string_view text) {
  return encoded(text, [](const Unit& unit) {
    if (unit.valid && unit.code_point == '-') return replaced_by("\\-");
    return common(unit);
  });
}

std::string roff_prose(std::string_view text) {
  // Whether the word being written began with '-', and the character
  // before this one (a control counts as the space it is written as).
  bool option_word = false;
  char32_t before = ' ';
  return encoded(text, [&](const Unit& unit) {
    const char32_t c = !unit.valid                                 ? 0xFFFD
                       : detail::is_ascii_control(unit.code_point) ? ' '
                                                                   : unit.code_point;
    const bool word_start = before == ' ' || before == '(' || before == '`' || before == '"' ||
                            before == '\'' || before == '[';
    before = c;
    if (c == ' ') {
      option_word = false;
    } else if (word_start && c == '-') {
      option_word = true;
    }
    if (c == '-' && option_word) return replaced_by("\\-");
    return common(unit);
  });
}

std::string roff_argument(std::string_view text) {
  std::string out = "\"";
  detail::append_encoded(out, text, [](const Unit& unit) {
    if (unit.valid && unit.code_point == '"') return replaced_by("\\(dq");
    return common(unit);
  });
  out += '"';
  return out;
}

void append_roff_line(std::string& out, std::string_view line) {
  if (!line.empty() && (line.front() == '.' || line.front() == '\'')) out += "\\&";
  out += line;
  out += '\n';
}

}  // namespace kiv::text
