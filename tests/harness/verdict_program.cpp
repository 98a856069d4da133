// Cases whose run must not read as a success, for the end-to-end tests of
// the verdict in every report: they crash or exit on threads, fail checks
// on threads they start, print to standard output by every route, or
// sleep to be interrupted. All but `a_passes` are ignored and selected
// explicitly.
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "kiv/harness.h"

namespace {

using namespace std::chrono_literals;

constexpr std::string_view selected = "selected by the tests";

constexpr kiv::harness::TestCase a_passes = kiv::harness::test("a_passes", [] {});

// A real fault, not a sanitizer's report of one.
__attribute__((no_sanitize("undefined"))) void write_through_null() {
  *static_cast<volatile int*>(nullptr) = 1;
}

constexpr kiv::harness::TestCase crashes_on_its_thread =
    kiv::harness::test("crashes_on_its_thread", [] {
      std::thread thread(write_through_null);
      thread.join();
    }).mark_ignored(selected);

// A stopping check ends the thread it fails on; the continuing one goes
// on; the case itself carries on after the join and fails at its end.
constexpr kiv::harness::TestCase check_fails_on_its_thread =
    kiv::harness::test("check_fails_on_its_thread", [] {
      std::thread thread([] {
        kiv::harness::check_eq(1 + 1, 3);
        kiv::harness::require_eq(2 + 2, 5);
        std::puts("not reached: the stopping check ended the thread");
      });
      thread.join();
      std::puts("the case went on after its thread");
    }).mark_ignored(selected);

constexpr kiv::harness::TestCase exits_with_0 =
    kiv::harness::test("exits_with_0", [] { std::exit(0); }).mark_ignored(selected);

constexpr kiv::harness::TestCase exits_on_its_thread =
    kiv::harness::test("exits_on_its_thread", [] {
      std::thread thread([] { std::exit(3); });
      thread.join();
    }).mark_ignored(selected);

constexpr kiv::harness::TestCase quick_exits =
    kiv::harness::test("quick_exits", [] { std::quick_exit(0); }).mark_ignored(selected);

// Passes, after writing to standard output every way a program can.
constexpr kiv::harness::TestCase prints_everywhere =
    kiv::harness::test("prints_everywhere", [] {
      std::printf("printf <not a tag\n");
      std::fflush(stdout);
      const char line[] = "write(1) {not json\n";
      KIV_REQUIRE(write(1, line, sizeof line - 1) > 0);
      std::cout << "std::cout & co\n" << std::flush;
      KIV_REQUIRE(std::system("echo child") == 0);
    }).mark_ignored(selected);

constexpr kiv::harness::TestCase sleeps = kiv::harness::test("sleeps", [] {
                                            std::puts("sleeping");
                                            std::fflush(stdout);
                                            std::this_thread::sleep_for(30s);
                                          }).mark_ignored(selected);

constexpr std::array registry{
    a_passes,     check_fails_on_its_thread, crashes_on_its_thread, exits_on_its_thread,
    exits_with_0, prints_everywhere,         quick_exits,           sleeps,
};
static_assert(kiv::harness::is_sorted_and_unique(registry));

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv, registry);
}

// Cases that run until a signal ends the run, and expected failures that a
// deadline or a crash must not satisfy; they register themselves, so the
// registry above stays as it is. A running case touches the file
// VERDICT_RUNNING_FILE names, if set, so that a test knows when to signal.
namespace {

void say_running() {
  if (const char* path = std::getenv("VERDICT_RUNNING_FILE")) {
    if (std::FILE* file = std::fopen(path, "w")) std::fclose(file);
  }
}

const kiv::harness::Registered stuck_in_pause = kiv::harness::test("stuck_in_pause", [] {
                                                  say_running();
                                                  for (;;) pause();
                                                }).mark_ignored(selected);

const kiv::harness::Registered spins = kiv::harness::test("spins", [] {
                                         say_running();
                                         volatile unsigned turns = 0;
                                         for (;;) turns = turns + 1;
                                       }).mark_ignored(selected);

// Thread mode: a crash or an exit while another case runs on another
// thread; each waits until that case has said it runs.
void wait_for_the_running_case() {
  const char* path = std::getenv("VERDICT_RUNNING_FILE");
  for (int step = 0; path != nullptr && access(path, F_OK) != 0 && step < 1000; ++step) {
    std::this_thread::sleep_for(10ms);
  }
}

const kiv::harness::Registered crashes_beside_another =
    kiv::harness::test("crashes_beside_another", [] {
      wait_for_the_running_case();
      write_through_null();
    }).mark_ignored(selected);

const kiv::harness::Registered exits_beside_another =
    kiv::harness::test("exits_beside_another", [] {
      wait_for_the_running_case();
      std::exit(3);
    }).mark_ignored(selected);

// Holds the first slot until the case on another one runs.
const kiv::harness::Registered passes_once_another_runs =
    kiv::harness::test("passes_once_another_runs", [] {
      wait_for_the_running_case();
    }).mark_ignored(selected);

const kiv::harness::Registered expected_failure_times_out =
    kiv::harness::test("expected_failure_times_out", [] { std::this_thread::sleep_for(3s); })
        .expect_failure()
        .mark_ignored(selected);

const kiv::harness::Registered expected_failure_crashes =
    kiv::harness::test("expected_failure_crashes", [] { write_through_null(); })
        .expect_failure()
        .mark_ignored(selected);

}  // namespace
