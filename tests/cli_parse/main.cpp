// cli_parse: runs the cases of the kiv grammar with the test harness, whose
// command line and report it has (try --help).
#include "kiv/harness.h"
#include "registry.h"

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv, cli_parse::registry());
}
