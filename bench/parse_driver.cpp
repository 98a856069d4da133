// Parses one argument vector N times, for instruction counts that do not
// depend on the machine's load:
//
//   valgrind --tool=callgrind parse_driver N kiv live start doyle --period 60
//
// The instructions of one parse are (I(101) - I(1)) / 100. With
// --allocations first, the driver prints the heap allocations of one parse
// instead.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

#include "cli/cli.h"

namespace {
std::size_t allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const bool count_allocations = !args.empty() && args.front() == "--allocations";
  if (count_allocations) args.erase(args.begin());
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: parse_driver [--allocations] N PROGRAM [ARGS...]\n");
    return 2;
  }
  const long runs = std::strtol(args.front().data(), nullptr, 10);
  const std::vector<std::string_view> vector(args.begin() + 1, args.end());
  const std::size_t before = allocations;
  bool ok = true;
  for (long i = 0; i < runs; ++i) ok = static_cast<bool>(cli::Cli::parse_arguments(vector)) && ok;
  if (count_allocations && runs > 0)
    std::printf("%zu allocations per parse\n",
                (allocations - before) / static_cast<std::size_t>(runs));
  return ok ? 0 : 1;
}
