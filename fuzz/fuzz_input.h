// How the parse fuzzer reads an argument vector from its input: the words
// after the program's name, separated by NUL bytes; "kiv" comes first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_input {

inline std::vector<std::string_view> cut_arguments(std::string_view input) {
  std::vector<std::string_view> argv{"kiv"};
  while (!input.empty()) {
    const std::size_t end = input.find('\0');
    argv.push_back(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return argv;
}

// The input that cut_arguments reads back as `argv` under the program name
// "kiv", or nothing where no input can say it: a word that holds a NUL
// byte, a last word that is empty, or no program name at all.
inline std::optional<std::string> input_of(std::span<const std::string_view> argv) {
  if (argv.empty()) return std::nullopt;
  std::string input;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    if (i > 1) input += '\0';
    input += argv[i];
  }
  const std::vector<std::string_view> again = cut_arguments(input);
  if (!std::equal(again.begin() + 1, again.end(), argv.begin() + 1, argv.end())) {
    return std::nullopt;
  }
  return input;
}

}  // namespace fuzz_input
