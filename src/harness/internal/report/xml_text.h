// Escaping text for the JUnit report.
#pragma once

#include <string>
#include <string_view>

namespace kiv::harness::detail {

// Character data: & < > escaped; characters that XML 1.0 does not allow
// (control characters other than tab and line ends) and invalid UTF-8
// become U+FFFD.
void append_xml_text(std::string& out, std::string_view text);

// An attribute value between double quotes: also " escaped, and tab and
// line ends as character references so that they survive normalisation.
void append_xml_attribute(std::string& out, std::string_view text);

}  // namespace kiv::harness::detail
