/*
 * Prints one line per planned case and, unless the format is terse, a totals line set off by a
 * blank line when there are cases.
 */
#include "harness/listing.h"

#include <string>

namespace harness {
namespace {

std::string counted(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace

void write_listing(Output& out, Format format, std::span<const PlannedCase> cases) {
  for (const PlannedCase& planned : cases) out.text(std::string(planned.test->name) + ": test\n");
  if (format != Format::terse) {
    if (!cases.empty()) out.text("\n");
    // Two cases give "2 tests, 0 benchmarks"; the benchmark count is a constant.
    out.text(counted(cases.size(), "test") + ", " + counted(0, "benchmark") + "\n");
  }
  out.flush();
}

}  // namespace harness
