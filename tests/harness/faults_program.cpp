// Cases that end, hang, stop or disturb the process they run in, for the
// end-to-end tests of the process modes, of deadlines and of signals. All
// but the quiet ones are ignored and selected explicitly. A case that
// starts a process writes its id to $FAULTS_PID_DIR/NAME (when set), so
// that the tests can check that nothing is left behind.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "kiv/harness.h"
#include "results_areas.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

void note_pid(const char* name, pid_t pid) {
  const char* directory = std::getenv("FAULTS_PID_DIR");
  if (directory == nullptr) return;
  // Written whole, then renamed: a reader never sees half a number.
  const std::string path = std::string(directory) + "/" + name;
  {
    std::ofstream file(path + ".tmp");
    file << pid << "\n";
  }
  std::rename((path + ".tmp").c_str(), path.c_str());
}

// Appends "ran" to $FAULTS_PID_DIR/NAME (when set): one line for each time
// the case ran. Not a process id, so the tests' cleanup leaves it alone.
void note_run(const char* name) {
  const char* directory = std::getenv("FAULTS_PID_DIR");
  if (directory == nullptr) return;
  const std::string path = std::string(directory) + "/" + name;
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (file < 0) return;
  [[maybe_unused]] const ssize_t written = write(file, "ran\n", 4);
  close(file);
}

constexpr std::string_view ends_process = "ends its process; run with KIV_TEST_ISOLATION=process";

constexpr kiv::harness::TestCase before_crash_1 = kiv::harness::test("before_crash_1", [] {});

constexpr kiv::harness::TestCase before_crash_2 =
    kiv::harness::test("before_crash_2", [] { std::cout << "quiet\n"; });

constexpr kiv::harness::TestCase before_crash_fails = kiv::harness::test("before_crash_fails", [] {
  std::cout << "written before failing\n";
  kiv::harness::fail("fails before the crash");
});

constexpr kiv::harness::TestCase crash_abort =
    kiv::harness::test("crash_abort", [] { std::abort(); }).mark_ignored(ends_process);

constexpr kiv::harness::TestCase crash_exit_immediately =
    kiv::harness::test("crash_exit_immediately", [] { _exit(5); }).mark_ignored(ends_process);

constexpr kiv::harness::TestCase crash_exit_status =
    kiv::harness::test("crash_exit_status", [] { std::exit(3); }).mark_ignored(ends_process);

constexpr kiv::harness::TestCase crash_segfault = kiv::harness::test("crash_segfault", [] {
                                                    std::cout << "about to crash" << std::endl;
                                                    std::raise(SIGSEGV);
                                                  }).mark_ignored(ends_process);

int recurse(int depth) {
  if (depth < 0) return 0;
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return recurse(depth + 1) + frame[0];
}

constexpr kiv::harness::TestCase crash_stack_overflow =
    kiv::harness::test("crash_stack_overflow", [] {
      return recurse(0);
    }).mark_ignored(ends_process);

constexpr kiv::harness::TestCase crash_terminate =
    kiv::harness::test("crash_terminate", [] { std::terminate(); }).mark_ignored(ends_process);

// Leaves the next case in its process a signal ignored, one caught, one
// blocked, and SIGCHLD set not to leave zombies (a flag that shows in no
// disposition's handler).
constexpr kiv::harness::TestCase fault_alters_signals =
    kiv::harness::test("fault_alters_signals", [] {
      struct sigaction action {};
      action.sa_handler = SIG_IGN;
      KIV_REQUIRE(sigaction(SIGTERM, &action, nullptr) == 0);
      action.sa_handler = [](int) {};
      KIV_REQUIRE(sigaction(SIGUSR1, &action, nullptr) == 0);
      action.sa_handler = SIG_DFL;
      action.sa_flags = SA_NOCLDWAIT;
      KIV_REQUIRE(sigaction(SIGCHLD, &action, nullptr) == 0);
      sigset_t interrupt;
      sigemptyset(&interrupt);
      sigaddset(&interrupt, SIGINT);
      KIV_REQUIRE(sigprocmask(SIG_BLOCK, &interrupt, nullptr) == 0);
    }).mark_ignored("changes its process's signal settings");

// Closes every descriptor the harness may have given it, then carries on.
constexpr kiv::harness::TestCase fault_closes_descriptors =
    kiv::harness::test("fault_closes_descriptors", [] {
      for (int descriptor = 3; descriptor < 1024; ++descriptor) close(descriptor);
      std::this_thread::sleep_for(200ms);
    }).mark_ignored("closes the harness's descriptors");

// Destroys two contexts in the order they were made, then fails: first
// with the inner one alive, then with none.
constexpr kiv::harness::TestCase fault_context_destroyed_out_of_order =
    kiv::harness::test("fault_context_destroyed_out_of_order", [] {
      std::unique_ptr<kiv::harness::Context> outer(new kiv::harness::Context("outer"));
      std::unique_ptr<kiv::harness::Context> inner(new kiv::harness::Context("inner"));
      outer.reset();
      kiv::harness::add_failure("with the inner context alive");
      inner.reset();
      kiv::harness::fail("with no context alive");
    }).mark_ignored("fails by design");

// A stopping check that fails in a fixture's destructor, which cannot be
// stopped.
struct FailsInTeardown {
  ~FailsInTeardown() { kiv::harness::require_eq(open_files, 0); }
  int open_files = 1;
};

constexpr kiv::harness::TestCase fault_fixture_teardown_stops =
    kiv::harness::test<FailsInTeardown>("fault_fixture_teardown_stops", [](FailsInTeardown&) {
    }).mark_ignored("fails in its fixture's destructor");

// A copy of the case's process that returns from the case at once, back
// into the harness that ran it, while the case itself takes its time.
constexpr kiv::harness::TestCase fault_forked_copy_returns =
    kiv::harness::test("fault_forked_copy_returns", [] {
      const pid_t child = fork();
      KIV_REQUIRE(child >= 0);
      if (child > 0) std::this_thread::sleep_for(300ms);
    }).mark_ignored("forks a copy of the harness");

// A copy of the case's process, never exec'd, that holds every inherited
// descriptor for 8 seconds.
constexpr kiv::harness::TestCase fault_grandchild_holds_on =
    kiv::harness::test("fault_grandchild_holds_on", [] {
      const pid_t child = fork();
      if (child == 0) {
        std::this_thread::sleep_for(8s);
        _exit(0);
      }
      KIV_REQUIRE(child > 0);
      note_pid("fault_grandchild_holds_on", child);
    }).mark_ignored("leaves a process behind");

// Reachable, so that a leak checker does not count it; never destroyed.
kiv::harness::Context* leaked_context = nullptr;

constexpr kiv::harness::TestCase fault_leaks_context =
    kiv::harness::test("fault_leaks_context", [] {
      leaked_context = new kiv::harness::Context("leaked by an earlier case");
    }).mark_ignored("leaves a context behind");

// A process that leaves the case's process group (out of the reach of a
// kill of the group) and writes to the case's standard output for 3
// seconds unless it is killed.
constexpr kiv::harness::TestCase fault_leaves_writer =
    kiv::harness::test("fault_leaves_writer", [] {
      int left[2];
      KIV_REQUIRE(pipe(left) == 0);
      const pid_t child = fork();
      if (child == 0) {
        setsid();
        close(left[1]);
        for (int line = 0; line < 300; ++line) {
          [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, "left behind\n", 12);
          usleep(10'000);
        }
        _exit(0);
      }
      KIV_REQUIRE(child > 0);
      note_pid("fault_leaves_writer", child);
      // Returns once the writer is out of the group, which goes with the case.
      close(left[1]);
      char end = 0;
      KIV_REQUIRE(read(left[0], &end, 1) == 0);
      close(left[0]);
    }).mark_ignored("leaves a process behind");

constexpr kiv::harness::TestCase fault_stops_itself = kiv::harness::test("fault_stops_itself", [] {
                                                        std::cout << "stopping" << std::endl;
                                                        std::raise(SIGSTOP);
                                                      }).mark_ignored("stops its process");

// Ways to overwrite the results area: random bytes, zeros (which once
// made the case "ignored"), small integers (which once made it pass).
struct Scribble {
  std::string_view name;
};
const std::vector<Scribble> scribbles{{"random"}, {"twos"}, {"zeros"}};

const kiv::harness::Registered fault_overwrites_results_area =
    kiv::harness::table("fault_overwrites_results_area", scribbles, [](const Scribble& scribble) {
      const auto areas = results_areas();
      KIV_REQUIRE(!areas.empty());
      std::uint64_t state = 0x9e3779b97f4a7c15;
      for (const auto& [begin, size] : areas) {
        for (std::size_t at = 0; at + 8 <= size; at += 8) {
          std::uint64_t word = 0;
          if (scribble.name == "twos") word = 2;
          if (scribble.name == "random") {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
          }
          std::memcpy(begin + at, &word, sizeof word);
        }
      }
    }).mark_ignored("overwrites the harness's memory");

constexpr kiv::harness::TestCase hang = kiv::harness::test("hang", [] {
                                          note_pid("hang", getpid());
                                          std::cout << "hanging" << std::endl;
                                          std::this_thread::sleep_for(120s);
                                        }).mark_ignored("hangs; run with KIV_TEST_TIMEOUT");

// Fails with a message of 3 MiB and a byte: an "x", then two-byte
// characters, so that a cut after a whole number of MiB falls inside one.
constexpr kiv::harness::TestCase huge_message = kiv::harness::test("huge_message", [] {
                                                  std::string message = "x";
                                                  while (message.size() < (std::size_t{3} << 20)) {
                                                    message += "\u00e9";
                                                  }
                                                  kiv::harness::fail(message);
                                                }).mark_ignored("fails by design");

// Writes FAULTS_LOUD_BYTES of numbered lines (3 MiB by default) through
// std::cout, in blocks of about 64 KiB, then fails.
constexpr kiv::harness::TestCase loud_failure =
    kiv::harness::test("loud_failure", [] {
      const char* asked = std::getenv("FAULTS_LOUD_BYTES");
      const std::size_t bytes = asked != nullptr ? std::stoull(asked) : std::size_t{3} << 20;
      std::string block;
      for (std::size_t number = 0, written = 0; written < bytes; ++number) {
        const std::string line = std::to_string(number) + "\n";
        const std::size_t kept = std::min(line.size(), bytes - written);
        block.append(line, 0, kept);
        written += kept;
        if (block.size() >= (std::size_t{64} << 10) || written == bytes) {
          std::cout << block;
          block.clear();
        }
      }
      kiv::harness::fail("written");
    }).mark_ignored("fails by design");

// A real program started and left running.
constexpr kiv::harness::TestCase leaves_child =
    kiv::harness::test("leaves_child", [] {
      pid_t child = 0;
      char program[] = "sleep";
      char seconds[] = "30";
      char* arguments[] = {program, seconds, nullptr};
      KIV_REQUIRE(posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ) == 0);
      note_pid("leaves_child", child);
    }).mark_ignored("leaves a process behind");

// The signal settings a program starts with, whatever the harness does
// with its own.
constexpr kiv::harness::TestCase signals_as_before_the_run =
    kiv::harness::test("signals_as_before_the_run", [] {
      for (const int number : {SIGPIPE, SIGINT, SIGTERM, SIGUSR1, SIGCHLD}) {
        struct sigaction action {};
        sigaction(number, nullptr, &action);
        KIV_REQUIRE(action.sa_handler == SIG_DFL);
        KIV_REQUIRE((action.sa_flags & SA_NOCLDWAIT) == 0);
      }
      sigset_t blocked;
      sigprocmask(SIG_SETMASK, nullptr, &blocked);
      KIV_REQUIRE(sigisemptyset(&blocked));
      // So a program the case starts ends quietly on a closed pipe; its
      // complaint would land in the case's output.
      KIV_REQUIRE(std::system("yes | head -c 2 >/dev/null") == 0);
    }).mark_ignored("thread mode shares the harness's signal settings");

// The cases that run after a fault case, each showing what the fault left
// behind.

constexpr kiv::harness::TestCase then_counts_its_runs =
    kiv::harness::test("then_counts_its_runs", [] { note_run("then_counts_its_runs"); });

constexpr kiv::harness::TestCase then_fails_with_context =
    kiv::harness::test("then_fails_with_context", [] {
      const kiv::harness::Context own("its own context");
      kiv::harness::fail("fails with its own context");
    }).mark_ignored("fails by design");

// Writes a line and takes 300 ms, while anything left behind by an
// earlier case goes on writing.
constexpr kiv::harness::TestCase then_writes_its_own =
    kiv::harness::test("then_writes_its_own", [] {
      std::cout << "its own line" << std::endl;
      std::this_thread::sleep_for(300ms);
    });

// $FAULTS_MANY_FAILURES rows (none when unset), each failing with a
// message of 8 KiB: its name and a space, again and again.
struct FailingRow {
  std::string name;
};

std::vector<FailingRow> failing_rows() {
  const char* count = std::getenv("FAULTS_MANY_FAILURES");
  std::vector<FailingRow> rows(count == nullptr ? 0 : std::stoul(count));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].name = std::to_string(i);
    rows[i].name.insert(0, 4 - std::min<std::size_t>(rows[i].name.size(), 4), '0');
  }
  return rows;
}

const std::vector<FailingRow> many_failures_rows = failing_rows();

const kiv::harness::Registered many_failures =
    kiv::harness::table("many_failures", many_failures_rows, [](const FailingRow& row) {
      std::string message;
      message.reserve(8192 + row.name.size() + 1);
      while (message.size() < 8192) message.append(row.name).push_back(' ');
      message.resize(8192);
      kiv::harness::fail(message);
    }).mark_ignored("fails by design");

constexpr std::array registry{
    before_crash_1,
    before_crash_2,
    before_crash_fails,
    crash_abort,
    crash_exit_immediately,
    crash_exit_status,
    crash_segfault,
    crash_stack_overflow,
    crash_terminate,
    fault_alters_signals,
    fault_closes_descriptors,
    fault_context_destroyed_out_of_order,
    fault_fixture_teardown_stops,
    fault_forked_copy_returns,
    fault_grandchild_holds_on,
    fault_leaks_context,
    fault_leaves_writer,
    fault_stops_itself,
    hang,
    huge_message,
    leaves_child,
    loud_failure,
    signals_as_before_the_run,
    then_counts_its_runs,
    then_fails_with_context,
    then_writes_its_own,
};
static_assert(kiv::harness::is_sorted_and_unique(registry));

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv, registry);
}
