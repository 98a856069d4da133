// Cases with deadlines of their own, for the end-to-end tests of deadlines:
// cases that hang past a short deadline of their own (a test, a table row,
// typed cases and a case added at run time), one that outlives the run's
// deadline within a longer one of its own, one that has none, the cases of
// a thread-mode run that a deadline ends, and a slow case for the
// long-running line. BAD_TIMEOUT adds a case with that deadline.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "kiv/harness.h"
#include "kiv/harness/add_case.h"
#include "kiv/harness/typed_test.h"

namespace {

using namespace std::chrono_literals;

// Long past every deadline the tests give, yet not forever, should a
// process be left behind.
void hang() {
  std::puts("hanging");
  std::fflush(stdout);
  std::this_thread::sleep_for(60s);
}

const kiv::harness::Registered own_shorter =
    kiv::harness::test("own::shorter", [] { hang(); }).with_timeout(0.5);
const kiv::harness::Registered own_longer =
    kiv::harness::test("own::longer", [] { std::this_thread::sleep_for(1500ms); }).with_timeout(30);
const kiv::harness::Registered run_deadline =
    kiv::harness::test("run_deadline", [] { std::this_thread::sleep_for(1500ms); });

struct Row {
  std::string_view name;
};
const std::vector<Row> rows{{"hangs"}};
const kiv::harness::Registered table =
    kiv::harness::table("rows", rows, [](const Row&) { hang(); }).with_timeout(0.5);

const kiv::harness::Registered typed =
    kiv::harness::typed_test<int>("typed", []<class T> { hang(); }).with_timeout(0.5);

// In thread mode with two threads: the first ends the run at its deadline
// while the second runs, and the third never starts.
const kiv::harness::Registered thread_times_out =
    kiv::harness::test("thread::a_times_out", [] { hang(); }).with_timeout(2);
const kiv::harness::Registered thread_runs = kiv::harness::test("thread::b_runs", [] { hang(); });
const kiv::harness::Registered thread_waits = kiv::harness::test("thread::c_waits", [] {});

const kiv::harness::Registered slow =
    kiv::harness::test("slow::sleeps", [] { std::this_thread::sleep_for(2500ms); });
const kiv::harness::Registered quick = kiv::harness::test("slow::quick", [] {});

}  // namespace

int main(int argc, char** argv) {
  kiv::harness::add_case("added::hangs", [] { hang(); }).with_timeout(0.5);
  if (const char* seconds = std::getenv("BAD_TIMEOUT")) {
    kiv::harness::add_case("added::bad", [] {}).with_timeout(std::strtod(seconds, nullptr));
  }
  return kiv::harness::run(argc, argv, {});
}
