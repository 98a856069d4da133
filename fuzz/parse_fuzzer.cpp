// Fuzzes the parse entry with argument vectors cut from the input at NUL
// bytes. Every outcome must be a record or a ParseError, and a record must
// survive being rendered back into a command line and parsed again. The same
// words as a completion request, the last at the cursor, must get a reply
// that says what the shell does, offers only words that begin with the last,
// and holds no control character but line breaks and tabs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "kiv/argparse/complete.h"
#include "kiv/cli.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "parse_fuzzer: %s: %s\n", what, detail.c_str());
  std::abort();
}

void check_completion(const std::vector<std::string_view>& argv) {
  const std::optional<std::string> reply =
      kiv::argparse::completion_reply(kiv::cli::Cli::command_tree(), "bash", argv);
  if (!reply) fail("no completion reply", "bash");
  const std::string_view typed = argv.size() > 1 ? argv.back() : std::string_view{};
  std::string_view rest = *reply;
  for (bool head = true; !rest.empty(); head = false) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) fail("completion reply without a final line break", *reply);
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    for (const char c : line)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
        fail("control character in a completion reply", *reply);
    const bool known_head =
        line == "none" || line.starts_with("files\t") || line.starts_with("value\t");
    if (head ? !known_head : !line.starts_with(typed))
      fail("unexpected completion line", std::string(line));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> argv = fuzz_input::cut_arguments(input);
  check_completion(argv);
  const kiv::argparse::Result<kiv::cli::Cli> parsed = kiv::cli::Cli::parse_arguments(argv);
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
