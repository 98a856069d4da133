// The cli unit tests: every case registers itself in its own file.
#include "kiv/harness/run.h"

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv);
}
