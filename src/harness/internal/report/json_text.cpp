#include "report/json_text.h"

#include <cstdio>

#include "kiv/text/utf8.h"

namespace kiv::harness::detail {

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const text::Utf8Step step = text::decode_utf8(text, at);
    if (!step.valid) {
      text::append_utf8(out, U'\uFFFD');
    } else if (step.code_point == '"') {
      out += "\\\"";
    } else if (step.code_point == '\\') {
      out += "\\\\";
    } else if (step.code_point == '\n') {
      out += "\\n";
    } else if (step.code_point == '\r') {
      out += "\\r";
    } else if (step.code_point == '\t') {
      out += "\\t";
    } else if (step.code_point < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(step.code_point));
      out += escaped;
    } else {
      out.append(text.substr(at, step.length));
    }
    at += step.length;
  }
  out += '"';
}

void JsonObject::key(std::string_view name) {
  if (body_.size() > 1) body_ += ", ";
  append_json_string(body_, name);
  body_ += ": ";
}

JsonObject& JsonObject::text(std::string_view name, std::string_view value) {
  key(name);
  append_json_string(body_, value);
  return *this;
}

JsonObject& JsonObject::number(std::string_view name, std::uint64_t value) {
  key(name);
  body_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::seconds(std::string_view name, double value) {
  key(name);
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.6f", value);
  body_ += digits;
  return *this;
}

JsonObject& JsonObject::boolean(std::string_view name, bool value) {
  key(name);
  body_ += value ? "true" : "false";
  return *this;
}

}  // namespace kiv::harness::detail
