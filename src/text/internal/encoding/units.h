// The one loop of every encoder: a text walked one unit at a time, each
// unit written by the encoder's rule. A unit is a character, or one invalid
// sequence as decode_utf8 bounds it, so that no rule ever sees part of a
// character, and every rule sees every byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kiv/text/utf8.h"

namespace kiv::text::detail {

struct Unit {
  std::string_view bytes;   // never empty
  char32_t code_point = 0;  // meaningful only when `valid`
  bool valid = false;
};

// What a rule makes of a unit: its bytes as they are, or `text` in their
// place (possibly nothing). `text` must stay valid until the next call of
// the rule.
struct Piece {
  bool kept = true;
  std::string_view text{};
};

constexpr Piece as_is() {
  return {};
}
constexpr Piece replaced_by(std::string_view text) {
  return {false, text};
}

// Calls `visit(unit)` for each unit of `text` in order, while it returns
// true. Linear in the bytes visited.
template <class Visit>
constexpr void for_each_unit(std::string_view text, Visit&& visit) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = decode_utf8(text, at);
    if (!visit(Unit{text.substr(at, step.length), step.code_point, step.valid})) return;
    at += step.length;
  }
}

// Appends `text` with each unit as `rule` writes it (a callable taking a
// Unit and giving a Piece, which may keep a state from unit to unit). Runs
// of kept units are appended whole.
template <class Rule>
void append_encoded(std::string& out, std::string_view text, Rule&& rule) {
  std::size_t kept_from = 0;
  for_each_unit(text, [&](const Unit& unit) {
    const Piece piece = rule(unit);
    if (!piece.kept) {
      const auto at = static_cast<std::size_t>(unit.bytes.data() - text.data());
      out.append(text.substr(kept_from, at - kept_from));
      out.append(piece.text);
      kept_from = at + unit.bytes.size();
    }
    return true;
  });
  out.append(text.substr(kept_from));
}

// U+FFFD, which the formats that must hold valid UTF-8 write for each
// invalid sequence.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// C0 controls and DEL: what ends a line or moves the cursor in a one-byte
// unit.
constexpr bool is_ascii_control(char32_t code_point) {
  return code_point < 0x20 || code_point == 0x7f;
}

}  // namespace kiv::text::detail
