/*
 * Encodes text for XML through one shared rule, whose attribute flag adds the escapes that only a
 * quoted value needs; the attribute form also writes the surrounding quotes itself.
 */
#include "kiv/text/xml.h"

#include "encoding/units.h"

namespace kiv::text {
namespace {

// Characters that XML 1.0 documents may not hold at all.
constexpr bool forbidden_in_xml(char32_t code_point) {
  const bool control =
      code_point < 0x20 && code_point != '\t' && code_point != '\n' && code_point != '\r';
  return control || code_point == 0xFFFE || code_point == 0xFFFF;
}

void append_xml(std::string& out, std::string_view text, bool attribute) {
  detail::append_encoded(out, text, [attribute](const detail::Unit& unit) {
    using detail::replaced_by;
    // Validity is tested first, since the code point of an invalid unit means nothing.
    if (!unit.valid || forbidden_in_xml(unit.code_point)) return replaced_by(detail::kReplacement);
    switch (unit.code_point) {
      case '&':
        // Text that already looks escaped is escaped again, so &lt; becomes &amp;lt; and reads
        // back as written.
        return replaced_by("&amp;");
      case '<':
        return replaced_by("&lt;");
      case '>':
        return replaced_by("&gt;");
      default:
        break;
    }
    if (attribute) {
      switch (unit.code_point) {
        case '"':
          return replaced_by("&quot;");
        // A bare double quote would end the value early; in character data it has no such role and
        // is kept.
        case '\n':
          return replaced_by("&#10;");
        case '\r':
          return replaced_by("&#13;");
        case '\t':
          return replaced_by("&#9;");
        default:
          break;
      }
    }
    return detail::as_is();
  });
}

}  // namespace

void append_xml_text(std::string& out, std::string_view text) {
  append_xml(out, text, false);
}

void append_xml_attribute(std::string& out, std::string_view text) {
  out += '"';
  append_xml(out, text, true);
  out += '"';
}

}  // namespace kiv::text
