// Makes and ends N pairs of contexts, a note and a value, for instruction
// counts that do not depend on the machine's load (bench/context_cost.sh):
//
//   valgrind --tool=callgrind context_driver N
//
// The instructions of one pair are (I(1001) - I(1)) / 1000.
#include <cstdlib>

#include "kiv/harness/context.h"

int main(int argc, char** argv) {
  const long pairs = argc > 1 ? std::atol(argv[1]) : 0;
  for (long pair = 0; pair < pairs; ++pair) {
    const kiv::harness::Context note("a row of the table");
    KIV_CONTEXT(pair);
  }
  return 0;
}
