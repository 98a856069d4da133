#include "kiv/harness/diagnostic.h"

#include <charconv>

#include "kiv/text/quote.h"

namespace harness {
namespace {

template <class Integer>
void append_decimal(std::string& out, Integer value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

}  // namespace

void append_diagnostic(std::string& out, std::string_view text) {
  text::append_quoted(out, text);
}

void append_diagnostic(std::string& out, const std::string& text) {
  append_diagnostic(out, std::string_view{text});
}

void append_diagnostic(std::string& out, const char* text) {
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

void append_diagnostic(std::string& out, const std::filesystem::path& path) {
  append_diagnostic(out, std::string_view{path.native()});
}

void append_diagnostic(std::string& out, std::nullopt_t) {
  out += "None";
}

}  // namespace harness
