// kiv's command line as its users meet it: the record a command line means,
// or the help, the version or the error, with the tool's exit statuses: 0,
// 1 when standard output cannot be written, 2 for a command line in error.
//
// Run by its shell completion scripts, with KIV_COMPLETE set to the shell's
// name, kiv answers with what may stand at the cursor instead (see
// kiv/argparse/complete.h), and reads nothing of the line as a command.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/argparse/complete.h"
#include "kiv/argparse/parse_error.h"
#include "kiv/cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv, argv + argc);
  const kiv::argparse::Command tree = kiv::cli::Cli::command_tree();
  const std::string variable = kiv::argparse::completion_variable(tree);
  if (const char* shell = std::getenv(variable.c_str()); shell != nullptr && *shell != '\0') {
    const std::optional<std::string> reply = kiv::argparse::completion_reply(tree, shell, args);
    if (reply) return kiv::argparse::write_standard_output(*reply);
    std::fprintf(stderr, "error: %s must name bash, zsh or fish\n", variable.c_str());
    return 2;
  }
  const kiv::argparse::Result<kiv::cli::Cli> parsed = kiv::cli::Cli::parse_arguments(args);
  if (!parsed) return parsed.error().print();
  return kiv::argparse::write_standard_output(kiv::cli::diagnostic(*parsed->command) + '\n');
}
