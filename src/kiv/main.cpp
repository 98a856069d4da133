// kiv's command line as its users meet it: the record a command line means,
// or the help, the version or the error, with the tool's exit statuses: 0,
// 1 when standard output cannot be written, 2 for a command line in error.
#include <string_view>
#include <vector>

#include "kiv/cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv, argv + argc);
  const kiv::argparse::Result<kiv::cli::Cli> parsed = kiv::cli::Cli::parse_arguments(args);
  if (!parsed) return parsed.error().print();
  return kiv::argparse::write_standard_output(kiv::cli::diagnostic(*parsed->command) + '\n');
}
