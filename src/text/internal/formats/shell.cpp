/*
 * Turns a text into one single-quoted shell word, with a shared helper adding the quotes and a
 * rule for each shell family escaping what would end or alter the word.
 */
#include "kiv/text/shell.h"

#include "encoding/units.h"

namespace kiv::text {
namespace {

template <class Rule>
std::string single_quoted(std::string_view text, Rule&& rule) {
  std::string out = "'";
  out.reserve(text.size() + 2);
  detail::append_encoded(out, text, rule);
  out += '\'';
  return out;
}

}  // namespace

std::string sh_word(std::string_view text) {
  return single_quoted(text, [](const detail::Unit& unit) {
    // An invalid sequence is bytes like any other here: the word names the
    // same program.
    if (!unit.valid) return detail::as_is();
    // For example, it's becomes 'it'\''s'.
    if (unit.code_point == '\'') return detail::replaced_by("'\\''");
    if (unit.code_point == '\0') return detail::replaced_by("");
    return detail::as_is();
  });
}

std::string fish_word(std::string_view text) {
  return single_quoted(text, [](const detail::Unit& unit) {
    if (!unit.valid) return detail::as_is();
    if (unit.code_point == '\'') return detail::replaced_by("\\'");
    // A backslash left alone at the end of the text would escape the closing quote and leave the
    // word open.
    if (unit.code_point == '\\') return detail::replaced_by("\\\\");
    if (unit.code_point == '\0') return detail::replaced_by("");
    return detail::as_is();
  });
}

}  // namespace kiv::text
