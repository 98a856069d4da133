// Parses one argument vector N times, for instruction counts that do not
// depend on the machine's load:
//
//   valgrind --tool=callgrind parse_driver N kiv live start doyle --period 60
//
// The instructions of one parse are (I(101) - I(1)) / 100. In place of a
// vector, --case-vectors parses each of the vectors of the cli_parse cases
// per run (47 of them: divide by 47 more for the average). With --allocations first, the
// driver prints the heap allocations of one parse (of one run) instead.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

#include "case_vectors.h"
#include "kiv/cli.h"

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
    std::fprintf(stderr,
                 "usage: parse_driver [--allocations] N (PROGRAM [ARGS...] | --case-vectors)\n");
    return 2;
  }
  const long runs = std::strtol(args.front().data(), nullptr, 10);
  const bool case_vectors = args[1] == "--case-vectors";
  const std::vector<std::string_view> vector(args.begin() + 1, args.end());
  const std::size_t before = allocations;
  std::size_t failures = 0;
  for (long i = 0; i < runs; ++i) {
    if (!case_vectors) {
      failures += kiv::cli::Cli::parse_arguments(vector) ? 0U : 1U;
      continue;
    }
    for (const bench::Vector& one : bench::kCaseVectors)
      failures += kiv::cli::Cli::parse_arguments(one) ? 0U : 1U;
  }
  if (count_allocations && runs > 0)
    std::printf("%zu allocations per parse\n",
                (allocations - before) / static_cast<std::size_t>(runs));
  // The case vectors that must fail are the table's rejected ones.
  const std::size_t expected_failures =
      case_vectors ? static_cast<std::size_t>(runs) * bench::kRejectedCaseVectors : 0;
  return failures == expected_failures ? 0U : 1U;
}
