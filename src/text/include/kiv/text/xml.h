// XML 1.0 character data and attribute values, for reports that other
// programs read.
#pragma once

#include <string>
#include <string_view>

namespace kiv::text {

// Appends `text` as character data: & < > become &amp; &lt; &gt;. What XML
// 1.0 does not allow in a document at all (the C0 controls other than tab,
// line feed and carriage return; U+FFFE and U+FFFF) and each invalid
// sequence become U+FFFD. Everything else is kept.
void append_xml_text(std::string& out, std::string_view text);

// Appends `text` as an attribute value in double quotes: as above, and
// also " as &quot; and tab, line feed and carriage return as character
// references, so that a reader's normalisation of attribute values keeps
// them.
void append_xml_attribute(std::string& out, std::string_view text);

}  // namespace kiv::text
