// Fixtures with suite hooks, for the end-to-end test of how often each hook
// runs in each mode and what a failing one does. Every hook and every case
// appends a line "WHAT NAME PID" to the file named by SUITE_HOOKS_LOG, so
// that the test can count them per process and check their order.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kiv/harness.h"
#include "kiv/harness/death_checks.h"
#include "kiv/harness/generators.h"
#include "kiv/harness/typed_test.h"

namespace hooks {

void log(std::string_view what, std::string_view name) {
  const char* path = std::getenv("SUITE_HOOKS_LOG");
  if (path == nullptr) return;
  const std::string line =
      std::string(what) + " " + std::string(name) + " " + std::to_string(getpid()) + "\n";
  const int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0) return;
  // One write with O_APPEND: lines of several processes do not mix.
  [[maybe_unused]] const ssize_t written = write(file, line.data(), line.size());
  close(file);
}

// Long enough that a second worker starts while the first still runs.
void take_a_while() {
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

struct Counter {
  static void set_up_suite() { log("set_up", "Counter"); }
  static void tear_down_suite() { log("tear_down", "Counter"); }
  int value = 0;
};

struct Row {
  std::string_view name;
  int value;
};
const std::vector<Row> rows{{"first", 1}, {"second", 2}};

template <class T>
struct Typed {
  static void set_up_suite() { log("set_up", sizeof(T) == 1 ? "Typed<char>" : "Typed<int>"); }
  static void tear_down_suite() { log("tear_down", sizeof(T) == 1 ? "Typed<char>" : "Typed<int>"); }
};

// Only a tear-down: it runs after the cases that ran here.
struct OnlyTearDown {
  static void tear_down_suite() { log("tear_down", "OnlyTearDown"); }
};

struct FailingSetUp {
  static void set_up_suite() {
    log("set_up", "FailingSetUp");
    KIV_CHECK(1 + 1 == 3);
    kiv::harness::fail("the database is down");
  }
  static void tear_down_suite() { log("tear_down", "FailingSetUp"); }
};

struct ThrowingSetUp {
  static void set_up_suite() {
    log("set_up", "ThrowingSetUp");
    throw std::runtime_error("no disk");
  }
};

struct RefusingSetUp {
  static kiv::harness::Outcome set_up_suite() {
    log("set_up", "RefusingSetUp");
    return kiv::harness::Outcome::failure("no licence");
  }
};

struct SkippingSetUp {
  static void set_up_suite() { kiv::harness::skip("no GPU here"); }
};

struct FailingTearDown {
  static void tear_down_suite() {
    log("tear_down", "FailingTearDown");
    kiv::harness::fail("cannot remove the `scratch` directory");
  }
};

struct CrashingTearDown {
  static void tear_down_suite() {
    log("tear_down", "CrashingTearDown");
    std::abort();
  }
};

// Cases of a fixture without hooks, which behave as before.
struct Plain {
  int value = 7;
};

const kiv::harness::Registered counts_one =
    kiv::harness::test<Counter>("counts::one", [](Counter&) {
      log("case", "counts::one");
      take_a_while();
    });
const kiv::harness::Registered counts_two =
    kiv::harness::test<Counter>("counts::two", [](Counter&) {
      log("case", "counts::two");
      take_a_while();
    });
const kiv::harness::Registered counts_three =
    kiv::harness::test<Counter>("counts::three", [](Counter&) {
      log("case", "counts::three");
      take_a_while();
    });
const kiv::harness::Registered counts_rows =
    kiv::harness::table<Counter>("counts::row", rows, [](Counter&, const Row& row) {
      log("case", "counts::row::" + std::string(row.name));
      take_a_while();
    });
const kiv::harness::Registered counts_values = kiv::harness::table<Counter>(
    "counts::value", kiv::harness::values(1, 2), [](Counter&, const int& value) {
      log("case", "counts::value::" + std::to_string(value));
      take_a_while();
    });
const kiv::harness::Registered counts_typed =
    kiv::harness::typed_test<Typed, int, char>("counts::typed", []<class T>(Typed<T>&) {
      log("case", sizeof(T) == 1 ? "counts::typed<char>" : "counts::typed<int>");
      take_a_while();
    });
const kiv::harness::Registered counts_tear_down_only = kiv::harness::test<OnlyTearDown>(
    "counts::tear_down_only", [](OnlyTearDown&) { log("case", "counts::tear_down_only"); });

// The death check's call runs in a child: a fork of this process, or a
// fresh process of the program that runs the case again up to the call.
const kiv::harness::Registered dies = kiv::harness::test<Counter>("dies::in_child", [](Counter&) {
  log("case", "dies::in_child");
  kiv::harness::require_death(
      [] {
        log("dying", "dies::in_child");
        std::abort();
      },
      "");
});

const kiv::harness::Registered broken_a =
    kiv::harness::test<FailingSetUp>("broken::a", [](FailingSetUp&) { log("case", "broken::a"); });
const kiv::harness::Registered broken_b =
    kiv::harness::test<FailingSetUp>("broken::b", [](FailingSetUp&) { log("case", "broken::b"); });
const kiv::harness::Registered broken_expected =
    kiv::harness::test<FailingSetUp>("broken::expected_to_fail", [](FailingSetUp&) {
      log("case", "broken::expected_to_fail");
      kiv::harness::fail("as expected");
    }).expect_failure();
const kiv::harness::Registered throwing = kiv::harness::test<ThrowingSetUp>(
    "broken::throwing", [](ThrowingSetUp&) { log("case", "broken::throwing"); });
const kiv::harness::Registered refusing = kiv::harness::test<RefusingSetUp>(
    "broken::refusing", [](RefusingSetUp&) { log("case", "broken::refusing"); });
const kiv::harness::Registered skipping = kiv::harness::test<SkippingSetUp>(
    "skipped::by_set_up", [](SkippingSetUp&) { log("case", "skipped::by_set_up"); });

const kiv::harness::Registered tear_down_fails = kiv::harness::test<FailingTearDown>(
    "tear_down::fails", [](FailingTearDown&) { log("case", "tear_down::fails"); });
const kiv::harness::Registered tear_down_crashes = kiv::harness::test<CrashingTearDown>(
    "tear_down::crashes", [](CrashingTearDown&) { log("case", "tear_down::crashes"); });

const kiv::harness::Registered plain_passes =
    kiv::harness::test<Plain>("plain::passes", [](Plain& plain) { KIV_CHECK(plain.value == 7); });
const kiv::harness::Registered plain_fails =
    kiv::harness::test<Plain>("plain::fails", [](Plain& plain) { KIV_CHECK(plain.value == 8); });

}  // namespace hooks

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv);
}
