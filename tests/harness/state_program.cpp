// Cases for the end-to-end tests of the state directory and reruns: a
// dozen that pass, and cases whose verdict the environment decides, so that
// one run fails them and the next passes them. FAIL fails `turn::fails`,
// CRASH aborts `turn::crashes`, HANG makes `turn::hangs` create the file it
// names and sleep until a signal ends the run. One case has a name that no
// file may hold raw.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kiv/harness.h"

namespace {

const char* setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

struct Row {
  std::string name;
};

std::vector<Row> steady_rows() {
  std::vector<Row> rows;
  for (int i = 0; i < 12; ++i) rows.push_back({std::to_string(i)});
  return rows;
}

const std::vector<Row> rows = steady_rows();
const kiv::harness::Registered steady = kiv::harness::table("steady", rows, [](const Row&) {});

const kiv::harness::Registered fails =
    kiv::harness::test("turn::fails", [] { KIV_CHECK(setting("FAIL") == nullptr); });

const kiv::harness::Registered crashes = kiv::harness::test("turn::crashes", [] {
  if (setting("CRASH") != nullptr) std::abort();
});

const kiv::harness::Registered hangs = kiv::harness::test("turn::hangs", [] {
  if (const char* started = setting("HANG")) {
    if (std::FILE* file = std::fopen(started, "w")) std::fclose(file);
    for (;;) pause();
  }
});

const kiv::harness::Registered hostile = kiv::harness::test(
    "turn::\"odd\\name\"\twith\xe2\x80\xae tab", [] { KIV_CHECK(setting("FAIL") == nullptr); });

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv, {});
}
