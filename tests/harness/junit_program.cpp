// One case for each way a case can end, for the end-to-end test of how the
// JUnit report names, places and types them (e2e_junit_test.py): it passes,
// fails a check, crashes, exits, outlives its deadline, stops its process,
// runs until the run is interrupted, skips itself or is ignored. The names put the class
// before `::` or `.`, or have neither; a table's rows are the table's
// class. The test finds each case's line by its name in this file.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>
#include <vector>

#include "kiv/harness.h"

namespace {

using namespace std::chrono_literals;

const kiv::harness::Registered passes = kiv::harness::test("passes", [] {});

const kiv::harness::Registered fails_a_check =
    kiv::harness::test("checks::fails_a_check", [] { kiv::harness::require_eq(2 + 2, 5); });

// SIGABRT, which a sanitizer leaves to the harness.
const kiv::harness::Registered aborts = kiv::harness::test("ends::aborts", [] { std::abort(); });

const kiv::harness::Registered exits = kiv::harness::test("ends.exits", [] { std::exit(3); });

// Far over the deadline the test sets.
const kiv::harness::Registered sleeps =
    kiv::harness::test("ends::sleeps", [] { std::this_thread::sleep_for(60s); });

// Stops its own process, which a process mode kills (in thread mode it
// would stop the whole run).
const kiv::harness::Registered stops =
    kiv::harness::test("ends::stops_itself", [] { std::raise(SIGSTOP); });

// Says that it runs in the file JUNIT_RUNNING_FILE names, then waits for
// the signal the test sends.
const kiv::harness::Registered waits = kiv::harness::test("ends::waits_for_a_signal", [] {
  if (const char* path = std::getenv("JUNIT_RUNNING_FILE")) std::ofstream(path) << "running\n";
  std::this_thread::sleep_for(60s);
});

const kiv::harness::Registered skips =
    kiv::harness::test("skips::at_run_time", [] { kiv::harness::skip("no device here"); });

const kiv::harness::Registered ignored =
    kiv::harness::test("skips::ignored", [] {}).mark_ignored("needs a network");

struct Scale {
  std::string_view name;
  double factor;
};
const std::vector<Scale> scales{{"1.5", 1.5}, {"half", 0.5}};
const kiv::harness::Registered scaled =
    kiv::harness::table("scales", scales, [](const Scale& row) { KIV_REQUIRE(row.factor > 0); });

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv, {});
}
