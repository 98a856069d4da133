// kiv's command line as its users meet it: the record a command line means,
// or the help, the version or the error, with the tool's exit statuses.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv, argv + argc);
  const argparse::Result<cli::Cli> parsed = cli::Cli::parse_arguments(args);
  if (!parsed) return parsed.error().print();
  const std::string text = cli::diagnostic(*parsed->command) + '\n';
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}
