/*
 * Builds a JSON object as text in one growing buffer that starts with the opening brace. Each
 * adder writes the key first and then its value, and returns the object for chaining. Fields keep
 * the order of the calls, and a repeated key is not noticed.
 */
#include "report/json_text.h"

#include <cstdio>

#include "kiv/text/json.h"

namespace kiv::harness::detail {

void JsonObject::key(std::string_view name) {
  // A size of 1 means that only the opening brace is there, so the first field gets no comma.
  if (body_.size() > 1) body_ += ", ";
  text::append_json_string(body_, name);
  body_ += ": ";
}

JsonObject& JsonObject::text(std::string_view name, std::string_view value) {
  key(name);
  text::append_json_string(body_, value);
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
  // Writes six decimals, so 1.5 becomes 1.500000. The value must be finite, as JSON has no number
  // for infinity or NaN.
  std::snprintf(digits, sizeof digits, "%.6f", value);
  body_ += digits;
  return *this;
}

JsonObject& JsonObject::boolean(std::string_view name, bool value) {
  key(name);
  body_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::texts(std::string_view name, std::span<const std::string_view> values) {
  key(name);
  // An empty list gives [], so the key is still present.
  body_ += "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) body_ += ", ";
    text::append_json_string(body_, values[i]);
  }
  body_ += "]";
  return *this;
}

JsonObject& JsonObject::numbers(std::string_view name, std::span<const std::size_t> values) {
  key(name);
  body_ += "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) body_ += ", ";
    body_ += std::to_string(values[i]);
  }
  body_ += "]";
  return *this;
}

}  // namespace kiv::harness::detail
