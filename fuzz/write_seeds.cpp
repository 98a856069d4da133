// Writes the fuzzer's seeds into DIR: one input for each row of the table of
// kiv command lines that an input can say (fuzz_input.h), named by the row's
// place in the table and its first word. DIR is emptied first, so a row
// taken out of the table takes its seed with it.
//
// Usage: write_fuzz_seeds DIR
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "fuzz_input.h"
#include "kiv_command_lines.h"

namespace {

std::string seed_name(std::size_t index, const command_lines::CommandLine& line) {
  char number[16];
  std::snprintf(number, sizeof number, "%03zu", index);
  std::string name = number;
  if (line.argv.size() > 1) {
    name += '_';
    for (const char c : line.argv.words()[1]) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      name += plain || c == '-' ? c : '_';
    }
  }
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_fuzz_seeds DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code error;
  std::filesystem::remove_all(dir, error);
  if (!std::filesystem::create_directories(dir, error) && error) {
    std::fprintf(stderr, "write_fuzz_seeds: cannot make %s: %s\n", argv[1],
                 error.message().c_str());
    return 1;
  }
  std::size_t written = 0;
  std::size_t index = 0;
  for (const command_lines::CommandLine& line : command_lines::kCommandLines) {
    const std::optional<std::string> input = fuzz_input::input_of(line.argv.words());
    const std::string name = seed_name(index++, line);
    if (!input) continue;
    std::ofstream file(dir / name, std::ios::binary);
    file << *input;
    if (!file.flush()) {
      std::fprintf(stderr, "write_fuzz_seeds: cannot write %s\n", (dir / name).c_str());
      return 1;
    }
    ++written;
  }
  std::printf("wrote %zu seeds into %s\n", written, argv[1]);
  return 0;
}
