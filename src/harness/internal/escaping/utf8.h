// Reading UTF-8 byte by byte, for escaping and for showing captured output
// as text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace harness {

struct Utf8Step {
  char32_t code_point = 0;  // meaningful only when `valid`
  std::size_t length = 1;   // bytes consumed; for invalid input its maximal subpart
  bool valid = false;
};

// Decodes the sequence starting at `at` (< text.size()).
Utf8Step decode_utf8(std::string_view text, std::size_t at);

void append_utf8(std::string& out, char32_t code_point);

// Appends `bytes`, replacing each invalid sequence by U+FFFD.
void append_lossy_utf8(std::string& out, std::string_view bytes);

}  // namespace harness
