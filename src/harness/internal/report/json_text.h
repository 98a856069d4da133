// Writing JSON objects for the json format; their strings are the text
// core's (kiv/text/json.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kiv::harness::detail {

// Builds one JSON object on one line: {"type": "test", "name": "x"}.
class JsonObject {
 public:
  JsonObject& text(std::string_view key, std::string_view value);
  JsonObject& number(std::string_view key, std::uint64_t value);
  JsonObject& seconds(std::string_view key, double value);
  JsonObject& boolean(std::string_view key, bool value);
  // An array of strings.
  JsonObject& texts(std::string_view key, std::span<const std::string_view> values);
  // An array of numbers.
  JsonObject& numbers(std::string_view key, std::span<const std::size_t> values);
  // The object and a line end.
  std::string line() const { return body_ + "}\n"; }

 private:
  void key(std::string_view name);
  std::string body_ = "{";
};

}  // namespace kiv::harness::detail
