// The suite bench/ctest_shards.py times under CTest and on its own: 1,000
// cases that each sleep 1 ms, so that what a run costs beyond 1,000 ms of
// case time over its threads or shards is the runner's.
#include <chrono>
#include <cstdio>
#include <thread>

#include "kiv/harness.h"
#include "kiv/harness/add_case.h"

int main(int argc, char** argv) {
  for (int index = 0; index < 1000; ++index) {
    char name[16];
    std::snprintf(name, sizeof name, "sleeps_%04d", index);
    kiv::harness::add_case(name, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  }
  return kiv::harness::run(argc, argv, {});
}
