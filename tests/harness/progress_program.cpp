// Cases for the end-to-end tests of the status line and --slowest: quick
// passes, a failure, names that a terminal would act on or that are wider
// than they are long, and cases that wait: `waiting` for the file
// PROGRESS_GATE names to appear when that is set (so that a test can read
// the line while the case runs), else for 300 ms; `early_waiter`, which
// starts first, for the file EARLY_GATE names, else for 20 ms.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "kiv/harness.h"

namespace {

using namespace std::chrono_literals;

void waits(const char* variable, std::chrono::milliseconds otherwise) {
  const char* gate = std::getenv(variable);
  if (gate == nullptr) {
    std::this_thread::sleep_for(otherwise);
    return;
  }
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (!std::filesystem::exists(gate) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(5ms);
  }
}

struct Row {
  std::string_view name;
};
const Row quick_rows[] = {{"q01"}, {"q02"}, {"q03"}, {"q04"}, {"q05"}, {"q06"}, {"q07"}, {"q08"}};

const kiv::harness::Registered quick = kiv::harness::table("quick", quick_rows, [](const Row&) {});
const kiv::harness::Registered fails =
    kiv::harness::test("fails", [] { return kiv::harness::Outcome::failure("on purpose"); });
const kiv::harness::Registered hostile = kiv::harness::test(
    "hostile\x1b[2J\r\n\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97_wide_and_long_"
    "name_that_goes_on_and_on_past_any_narrow_terminal",
    [] { std::this_thread::sleep_for(150ms); });
const kiv::harness::Registered waiting =
    kiv::harness::test("waiting", [] { waits("PROGRESS_GATE", 300ms); });
const kiv::harness::Registered early_waiter =
    kiv::harness::test("early_waiter", [] { waits("EARLY_GATE", 20ms); });
const kiv::harness::Registered a_bit =
    kiv::harness::test("a_bit", [] { std::this_thread::sleep_for(200ms); });

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv);
}
