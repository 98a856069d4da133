/*
 * Renders values as text for messages by appending to a string the caller owns. The overloads
 * funnel into a few paths: text and paths are quoted, numbers go through append_decimal, and the
 * rest are fixed words.
 */
#include "kiv/harness/diagnostic.h"

#include <charconv>

#include "kiv/text/quote.h"

namespace kiv::harness {
namespace {

// Without a precision, to_chars writes the shortest text that reads back as the same
// floating-point value, so 0.1 gives 0.1, whatever the locale.
template <class Number>
void append_decimal(std::string& out, Number value) {
  // Enough for any long double in its shortest form.
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  if (result.ec == std::errc{}) out.append(digits, result.ptr);
}

}  // namespace

void append_diagnostic(std::string& out, std::string_view text) {
  text::append_quoted(out, text);
}

void append_diagnostic(std::string& out, const std::string& text) {
  // The explicit string_view selects the other overload; passing text itself would call this
  // function again without end.
  append_diagnostic(out, std::string_view{text});
}

void append_diagnostic(std::string& out, const char* text) {
  // Must precede the string_view conversion, which reads through the pointer to find the length.
  if (text == nullptr) {
    out += "nullptr";
    return;
  }
  append_diagnostic(out, std::string_view{text});
}

void append_diagnostic(std::string& out, char character) {
  text::append_quoted_char(out, character);
}

void append_diagnostic(std::string& out, bool value) {
  out += value ? "true" : "false";
}

void append_diagnostic(std::string& out, long long value) {
  append_decimal(out, value);
}

void append_diagnostic(std::string& out, unsigned long long value) {
  append_decimal(out, value);
}

void append_diagnostic(std::string& out, float value) {
  append_decimal(out, value);
}

void append_diagnostic(std::string& out, double value) {
  append_decimal(out, value);
}

void append_diagnostic(std::string& out, long double value) {
  append_decimal(out, value);
}

void append_diagnostic(std::string& out, const std::filesystem::path& path) {
  append_diagnostic(out, std::string_view{path.native()});
}

void append_diagnostic(std::string& out, std::nullopt_t) {
  out += "None";
}

}  // namespace kiv::harness
