// Writing JSON values for the json format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::harness::detail {

// A JSON string: quotes, backslashes and control characters escaped, valid
// UTF-8 kept, each invalid sequence replaced by U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// Builds one JSON object on one line: {"type": "test", "name": "x"}.
class JsonObject {
 public:
  JsonObject& text(std::string_view key, std::string_view value);
  JsonObject& number(std::string_view key, std::uint64_t value);
  JsonObject& seconds(std::string_view key, double value);
  JsonObject& boolean(std::string_view key, bool value);
  // The object and a line end.
  std::string line() const { return body_ + "}\n"; }

 private:
  void key(std::string_view name);
  std::string body_ = "{";
};

}  // namespace kiv::harness::detail
