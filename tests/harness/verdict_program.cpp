// Cases whose run must not read as a success, for the end-to-end tests of
// the verdict in every report: they crash or exit on threads, fail checks
// on threads they start, print to standard output by every route, move
// the working directory, sleep to be interrupted, leave their process
// group, lower their resource limits or change signal settings before a
// case that needs them, overflow a thread's stack, write to every
// descriptor or overwrite their results area. All but `a_passes` are
// ignored and selected explicitly.
#include <fcntl.h>
#include <linux/capability.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "kiv/harness.h"
#include "results_areas.h"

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

// Leaves the process group the harness started it in for the harness's
// own, where killing its group does not reach it, and waits forever.
constexpr kiv::harness::TestCase leaves_its_process_group =
    kiv::harness::test("leaves_its_process_group", [] {
      KIV_REQUIRE(setpgid(0, getpgid(getppid())) == 0);
      for (;;) pause();
    }).mark_ignored(selected);

// Lowers its soft limit on file sizes, which it could raise again; the
// next case writes a file.
constexpr kiv::harness::TestCase limits_file_size_1_lowers =
    kiv::harness::test("limits_file_size_1_lowers", [] {
      rlimit limit{};
      KIV_REQUIRE(getrlimit(RLIMIT_FSIZE, &limit) == 0);
      limit.rlim_cur = 0;
      KIV_REQUIRE(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    }).mark_ignored(selected);

constexpr kiv::harness::TestCase limits_file_size_2_writes =
    kiv::harness::test("limits_file_size_2_writes", [] {
      std::FILE* file = std::tmpfile();
      KIV_REQUIRE(file != nullptr);
      const std::string block(4096, 'x');
      const bool written = std::fwrite(block.data(), 1, block.size(), file) == block.size() &&
                           std::fflush(file) == 0;
      std::fclose(file);
      KIV_CHECK(written);
    }).mark_ignored(selected);

// Lowers its CPU time limit, soft and hard, to one second, after giving
// up the right to raise a hard limit again (a process running as root has
// it); the next case spins for longer than that.
constexpr kiv::harness::TestCase limits_processor_time_1_lowers =
    kiv::harness::test("limits_processor_time_1_lowers", [] {
      __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
      __user_cap_data_struct data[2]{};
      KIV_REQUIRE(syscall(SYS_capget, &header, data) == 0);
      data[CAP_SYS_RESOURCE / 32].effective &= ~(1U << (CAP_SYS_RESOURCE % 32));
      data[CAP_SYS_RESOURCE / 32].permitted &= ~(1U << (CAP_SYS_RESOURCE % 32));
      data[CAP_SYS_RESOURCE / 32].inheritable &= ~(1U << (CAP_SYS_RESOURCE % 32));
      KIV_REQUIRE(syscall(SYS_capset, &header, data) == 0);
      const rlimit limit{1, 1};
      KIV_REQUIRE(setrlimit(RLIMIT_CPU, &limit) == 0);
    }).mark_ignored(selected);

constexpr kiv::harness::TestCase limits_processor_time_2_spins =
    kiv::harness::test("limits_processor_time_2_spins", [] {
      const auto used = [] {
        timespec time{};
        KIV_REQUIRE(clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time) == 0);
        return std::chrono::seconds{time.tv_sec} + std::chrono::nanoseconds{time.tv_nsec};
      };
      while (used() < 1200ms) {
      }
    }).mark_ignored(selected);

// Writes to every descriptor it finds open but standard input, then fails:
// nothing of it may land in a document the harness writes.
constexpr kiv::harness::TestCase writes_to_every_descriptor =
    kiv::harness::test("writes_to_every_descriptor", [] {
      constexpr std::string_view line = "INJECTED\n";
      int reached = 0;
      for (int descriptor = 1; descriptor < 1024; ++descriptor) {
        if (write(descriptor, line.data(), line.size()) > 0) ++reached;
      }
      kiv::harness::fail("wrote INJECTED into " + std::to_string(reached) + " open descriptors");
    }).mark_ignored(selected);

// Moves its process to the harness's process group and returns; the next
// case leaves a child running, which must end with that case's process.
constexpr kiv::harness::TestCase group_1_moves_to_the_harness_s =
    kiv::harness::test("group_1_moves_to_the_harness_s", [] {
      KIV_REQUIRE(setpgid(0, getpgid(getppid())) == 0);
    }).mark_ignored(selected);

constexpr kiv::harness::TestCase group_2_leaves_a_child_running =
    kiv::harness::test("group_2_leaves_a_child_running", [] {
      const pid_t child = fork();
      KIV_REQUIRE(child >= 0);
      if (child == 0) {
        for (;;) pause();
      }
      std::printf("left child %d running\n", static_cast<int>(child));
    }).mark_ignored(selected);

// An exception whose what() gives no text at all.
struct NoWhat : std::exception {
  const char* what() const noexcept override { return nullptr; }
};

constexpr kiv::harness::TestCase what_returns_nullptr =
    kiv::harness::test("what_returns_nullptr", [] { throw NoWhat{}; }).mark_ignored(selected);

// A wrong constant in a lookup table: every entry of a large loop fails a
// continuing check. A sanitizer makes each failed check some ten times
// slower: a sanitized build fails a tenth as many, as the verdict test
// expects there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VERDICT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VERDICT_SANITIZED 1
#endif
#endif
#ifdef VERDICT_SANITIZED
constexpr int table_entries = 209'817;
#else
constexpr int table_entries = 2'098'176;
#endif

constexpr kiv::harness::TestCase two_million_failed_checks =
    kiv::harness::test("two_million_failed_checks", [] {
      for (int entry = 0; entry < table_entries; ++entry) kiv::harness::check_eq(entry, entry + 1);
    }).mark_ignored(selected);

constexpr std::array registry{
    a_passes,
    check_fails_on_its_thread,
    crashes_on_its_thread,
    exits_on_its_thread,
    exits_with_0,
    group_1_moves_to_the_harness_s,
    group_2_leaves_a_child_running,
    leaves_its_process_group,
    limits_file_size_1_lowers,
    limits_file_size_2_writes,
    limits_processor_time_1_lowers,
    limits_processor_time_2_spins,
    prints_everywhere,
    quick_exits,
    sleeps,
    two_million_failed_checks,
    what_returns_nullptr,
    writes_to_every_descriptor,
};
static_assert(kiv::harness::is_sorted_and_unique(registry));

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv, registry);
}

// Cases that break the harness's bookkeeping in the process modes, each
// registered by itself.
namespace {

// Cases that run before the one that overwrites the area, long enough
// for more workers to start, so that one of them runs it after a case of
// its own whose result is still in the area.
struct Before {
  std::string_view name;
};
const std::vector<Before> befores{{"1"}, {"2"}, {"3"}, {"4"}};
const kiv::harness::Registered before_overwrite =
    kiv::harness::table("before_overwrite", befores, [](const Before&) {
      std::this_thread::sleep_for(20ms);
    }).mark_ignored(selected);

// Random bytes over the whole area, results of earlier cases included.
const kiv::harness::Registered overwrites_results_area =
    kiv::harness::test("overwrites_results_area", [] {
      std::uint64_t state = 0x9e3779b97f4a7c15;
      for (const auto& [begin, size] : results_areas()) {
        for (std::size_t at = 0; at + 8 <= size; at += 8) {
          state ^= state << 13;
          state ^= state >> 7;
          state ^= state << 17;
          std::memcpy(begin + at, &state, sizeof state);
        }
      }
    }).mark_ignored(selected);

}  // namespace

namespace {

// Moves the process to another working directory and masks every
// permission, then fails: in thread mode the report of the run must still
// replace the one at the relative path it was given, with the mode the
// run started with.
const kiv::harness::Registered moves_and_masks =
    kiv::harness::test("moves_and_masks", [] {
      mkdir("moved", 0777);  // there already after an earlier run
      KIV_REQUIRE(chdir("moved") == 0);
      umask(0777);
      kiv::harness::fail("moved to another directory and masked every permission");
    }).mark_ignored(selected);

}  // namespace

namespace {

// Puts a file of its own, `victim` in the working directory, on every
// descriptor of the process that leads to the run's report files (the file
// beside XML_OUTPUT_FILE, a logfile named `log`), as a case that closes
// descriptors and opens files might. In thread mode those are the
// harness's; the harness must then write nothing through them.
const kiv::harness::Registered takes_the_report_descriptors =
    kiv::harness::test("takes_the_report_descriptors", [] {
      const int victim = open("victim", O_RDWR | O_CLOEXEC);
      KIV_REQUIRE(victim >= 0);
      for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.find("report.xml.tmp-") == std::string::npos && !target.ends_with("/log")) {
          continue;
        }
        KIV_REQUIRE(dup2(victim, std::stoi(entry.path().filename().string())) >= 0);
      }
    }).mark_ignored(selected);

}  // namespace

namespace {

// Says that it began, by creating the file that VERDICT_STARTED_FILE
// names, then takes half a second: long enough for a test to stop the
// harness while it runs.
const kiv::harness::Registered says_it_began_then_sleeps =
    kiv::harness::test("says_it_began_then_sleeps", [] {
      const char* path = std::getenv("VERDICT_STARTED_FILE");
      KIV_REQUIRE(path != nullptr);
      std::ofstream(path) << "began\n";
      std::this_thread::sleep_for(500ms);
    }).mark_ignored(selected);

}  // namespace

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
      volatile unsigned long turns = 0;
      for (;;) turns = turns + 1;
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
      volatile unsigned long turns = 0;
      while (cpu_seconds_used() < until) turns = turns + 1;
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

namespace {

// A skip ends the case as ignored, with its reason; a case's catch of
// std::exception does not take it. Nothing had failed before it.
// It sleeps 5 ms, over the critical time of 1 ms a test sets, which a
// skipped case ignores.
constexpr std::string_view skip_reason = "needs \"a GPU\" & <none> here";

const kiv::harness::Registered skips = kiv::harness::test("skips", [] {
                                         std::this_thread::sleep_for(5ms);
                                         if (kiv::harness::current_case_failed()) {
                                           kiv::harness::fail("failed before any check failed");
                                         }
                                         try {
                                           kiv::harness::skip(skip_reason);
                                         } catch (const std::exception&) {
                                         }
                                         kiv::harness::fail("the skip did not end the case");
                                       }).mark_ignored(selected);

// A skip after a failed continuing check: the case stays failed.
const kiv::harness::Registered fails_then_skips =
    kiv::harness::test("fails_then_skips", [] {
      KIV_CHECK_EQ(2 + 2, 5);
      if (!kiv::harness::current_case_failed()) {
        kiv::harness::add_failure("not failed after a failed check");
      }
      kiv::harness::skip(skip_reason);
    }).mark_ignored(selected);

}  // namespace

namespace {

// Runs after `skips`: --fail-fast goes on past a skipped case, whatever
// its time.
const kiv::harness::Registered then_passes =
    kiv::harness::test("then_passes", [] {}).mark_ignored(selected);

}  // namespace
