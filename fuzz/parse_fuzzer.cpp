// Fuzzes the parse entry with argument vectors cut from the input at NUL
// bytes. Every outcome must be a record or a ParseError, and a record must
// survive being rendered back into a command line and parsed again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "kiv/cli.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "parse_fuzzer: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const kiv::argparse::Result<kiv::cli::Cli> parsed =
      kiv::cli::Cli::parse_arguments(fuzz_input::cut_arguments(input));
  if (!parsed) {
    if (parsed.error().message().empty())
      fail("empty error message", kiv::cli::diagnostic(parsed.error()));
    return 0;
  }
  if (!parsed->command) fail("record without a command", std::string(input));
  const kiv::cli::Commands& command = *parsed->command;
  const std::vector<std::string> words = kiv::cli::command_line(command);
  const std::vector<std::string_view> again_argv(words.begin(), words.end());
  const kiv::argparse::Result<kiv::cli::Cli> again = kiv::cli::Cli::parse_arguments(again_argv);
  if (!again) fail("rendered command line does not parse", kiv::cli::diagnostic(again.error()));
  if (!(again->command == parsed->command))
    fail("round trip changed the record",
         kiv::cli::diagnostic(command) + " became " + kiv::cli::diagnostic(*again->command));
  return 0;
}
