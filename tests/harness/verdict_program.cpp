// Cases whose run must not read as a success, for the end-to-end tests of
// the verdict in every report: they crash or exit on threads, fail checks
// on threads they start, print to standard output by every route, or
// sleep to be interrupted. All but `a_passes` are ignored and selected
// explicitly.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

// Cases that leave the process changed for the cases after them: in thread
// mode the harness puts back what they changed, so that the case after
// each (`next_...`, later by name) is reported as it would be alone.
namespace {

[[noreturn]] __attribute__((noinline)) void abort_now() {
  std::abort();
}

const kiv::harness::Registered leaves_every_signal_blocked =
    kiv::harness::test("leaves_every_signal_blocked", [] {
      sigset_t every;
      sigfillset(&every);
      KIV_REQUIRE(pthread_sigmask(SIG_SETMASK, &every, nullptr) == 0);
    }).mark_ignored(selected);

const kiv::harness::Registered leaves_sigabrt_ignored =
    kiv::harness::test("leaves_sigabrt_ignored", [] {
      KIV_REQUIRE(std::signal(SIGABRT, SIG_IGN) != SIG_ERR);
    }).mark_ignored(selected);

const kiv::harness::Registered leaves_sigsegv_at_default =
    kiv::harness::test("leaves_sigsegv_at_default", [] {
      KIV_REQUIRE(std::signal(SIGSEGV, SIG_DFL) != SIG_ERR);
    }).mark_ignored(selected);

// A soft limit of a few bytes: the harness's next write to a file (the
// logfile) would end the process by SIGXFSZ.
const kiv::harness::Registered leaves_file_size_limited =
    kiv::harness::test("leaves_file_size_limited", [] {
      rlimit limit{};
      KIV_REQUIRE(getrlimit(RLIMIT_FSIZE, &limit) == 0);
      limit.rlim_cur = 8;
      KIV_REQUIRE(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    }).mark_ignored(selected);

double cpu_seconds_used() {
  timespec used{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// A soft CPU limit the case itself stays below (the next whole second of
// the process's time): the next case to use that much would meet SIGXCPU.
const kiv::harness::Registered leaves_cpu_limited =
    kiv::harness::test("leaves_cpu_limited", [] {
      rlimit limit{};
      KIV_REQUIRE(getrlimit(RLIMIT_CPU, &limit) == 0);
      limit.rlim_cur = static_cast<rlim_t>(cpu_seconds_used()) + 1;
      KIV_REQUIRE(setrlimit(RLIMIT_CPU, &limit) == 0);
    }).mark_ignored(selected);

// Sets a soft CPU limit of the next whole second of the process's time,
// and uses it up.
const kiv::harness::Registered exceeds_its_cpu_limit =
    kiv::harness::test("exceeds_its_cpu_limit", [] {
      rlimit limit{};
      KIV_REQUIRE(getrlimit(RLIMIT_CPU, &limit) == 0);
      limit.rlim_cur = static_cast<rlim_t>(cpu_seconds_used()) + 1;
      KIV_REQUIRE(setrlimit(RLIMIT_CPU, &limit) == 0);
      volatile unsigned long spins = 0;
      for (;;) spins = spins + 1;
    }).mark_ignored(selected);

const kiv::harness::Registered next_aborts =
    kiv::harness::test("next_aborts", [] { abort_now(); }).mark_ignored(selected);

const kiv::harness::Registered next_crashes =
    kiv::harness::test("next_crashes", [] { write_through_null(); }).mark_ignored(selected);

// Passes unless a CPU limit left from an earlier case ends it: spins until
// the process has used a little more than the next whole second.
const kiv::harness::Registered next_uses_cpu =
    kiv::harness::test("next_uses_cpu", [] {
      const double until = static_cast<double>(static_cast<long>(cpu_seconds_used()) + 1) + 0.2;
      volatile unsigned long spins = 0;
      while (cpu_seconds_used() < until) spins = spins + 1;
    }).mark_ignored(selected);

// Passes unless a file size limit left from an earlier case stops it.
const kiv::harness::Registered next_writes_a_file =
    kiv::harness::test("next_writes_a_file", [] {
      std::FILE* file = std::tmpfile();
      KIV_REQUIRE(file != nullptr);
      const std::array<char, 4096> block{};
      const std::size_t written = std::fwrite(block.data(), 1, block.size(), file);
      const bool flushed = std::fflush(file) == 0;
      std::fclose(file);
      KIV_CHECK_EQ(written, block.size());
      KIV_CHECK(flushed);
    }).mark_ignored(selected);

// Recurses until the thread's stack is gone (no stack is deep enough to
// reach `bottom`); the frames cannot be folded.
volatile unsigned bottom = ~0U;

__attribute__((noinline)) unsigned recurse(unsigned depth) {
  if (depth == bottom) return depth;
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return recurse(depth + 1) + static_cast<unsigned>(frame[0]);
}

const kiv::harness::Registered overflows_on_its_thread =
    kiv::harness::test("overflows_on_its_thread", [] {
      std::thread thread([] { static_cast<void>(recurse(0)); });
      thread.join();
    }).mark_ignored(selected);

}  // namespace
