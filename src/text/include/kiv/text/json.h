// JSON strings, for reports that other programs read.
#pragma once

#include <string>
#include <string_view>

namespace kiv::text {

// Appends `text` as a JSON string, in double quotes: a double quote and a
// backslash get a backslash; line feed, carriage return and tab become \n
// \r \t, the other C0 controls \u00XX (NUL \u0000). Everything else is kept,
// UTF-8 included, and each invalid sequence becomes U+FFFD, so the string is
// always valid JSON.
void append_json_string(std::string& out, std::string_view text);

}  // namespace kiv::text
