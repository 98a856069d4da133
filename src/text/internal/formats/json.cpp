/*
 * Writes a text as one JSON string by giving append_encoded a rule that escapes, replaces or keeps
 * each unit.
 */
#include "kiv/text/json.h"

#include <array>

#include "encoding/units.h"

namespace kiv::text {

void append_json_string(std::string& out, std::string_view text) {
  // Declared outside the rule because the returned piece views this buffer until append_encoded
  // has copied it.
  std::array<char, 6> control{'\\', 'u', '0', '0', '0', '0'};
  out += '"';
  detail::append_encoded(out, text, [&](const detail::Unit& unit) {
    using detail::replaced_by;
    if (!unit.valid) return replaced_by(detail::kReplacement);
    switch (unit.code_point) {
      case '"':
        return replaced_by("\\\"");
      case '\\':
        return replaced_by("\\\\");
      case '\n':
        return replaced_by("\\n");
      case '\r':
        return replaced_by("\\r");
      case '\t':
        return replaced_by("\\t");
      default:
        break;
    }
    if (unit.code_point >= 0x20) return detail::as_is();
    constexpr char kHex[] = "0123456789abcdef";
    control[4] = kHex[unit.code_point >> 4];
    control[5] = kHex[unit.code_point & 0xf];
    return replaced_by({control.data(), control.size()});
  });
  out += '"';
}

}  // namespace kiv::text
