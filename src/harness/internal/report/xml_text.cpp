/*
 * Copies text into XML one code point at a time, replacing what a parser would reject or take for
 * markup. Text and attribute values share one loop, and a flag adds the escapes that only a quoted
 * value needs.
 */
#include "report/xml_text.h"

#include "kiv/text/utf8.h"

namespace kiv::harness::detail {
namespace {

// Characters that XML 1.0 documents may not hold at all.
bool forbidden_in_xml(char32_t code_point) {
  const bool control =
      code_point < 0x20 && code_point != '\t' && code_point != '\n' && code_point != '\r';
  return control || code_point == 0xFFFE || code_point == 0xFFFF;
}

// For example `a<"b"` becomes `a&lt;"b"` as text, and `a&lt;&quot;b&quot;` as an attribute.
void append_escaped(std::string& out, std::string_view text, bool attribute) {
  std::size_t at = 0;
  while (at < text.size()) {
    const text::Utf8Step step = text::decode_utf8(text, at);
    const char32_t code_point = step.code_point;
    if (!step.valid || forbidden_in_xml(code_point)) {
      text::append_utf8(out, U'\uFFFD');
    } else if (code_point == '&') {
      out += "&amp;";
    } else if (code_point == '<') {
      out += "&lt;";
    } else if (code_point == '>') {
      // XML does not allow `]]>` in character data, so escaping each `>` avoids looking for that
      // sequence.
      out += "&gt;";
    } else if (attribute && code_point == '"') {
      out += "&quot;";
    } else if (attribute && code_point == '\n') {
      out += "&#10;";
    } else if (attribute && code_point == '\r') {
      out += "&#13;";
    } else if (attribute && code_point == '\t') {
      out += "&#9;";
    } else {
      out.append(text.substr(at, step.length));
    }
    // The loop ends only because a step has a length of at least 1, which must hold for invalid
    // bytes too.
    at += step.length;
  }
}

}  // namespace

void append_xml_text(std::string& out, std::string_view text) {
  append_escaped(out, text, false);
}

void append_xml_attribute(std::string& out, std::string_view text) {
  out += '"';
  append_escaped(out, text, true);
  out += '"';
}

}  // namespace kiv::harness::detail
