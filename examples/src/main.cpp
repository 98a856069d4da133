// tally's front end: the answer on standard output, or the parser's help,
// version or error where each belongs.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tally.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv, argv + argc);
  const kiv::argparse::Result<tally::Request> request = tally::parse(args);
  if (!request) return request.error().print();
  const std::string line = tally::answer(*request) + '\n';
  const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}
