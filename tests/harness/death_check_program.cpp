// Cases whose calls run in a child process, for the end-to-end tests of
// death checks: where the case's thread is the process's only one the
// child is a fork, where other threads run it is a fresh process of this
// program, which runs the case again up to the call. All are ignored and
// selected explicitly.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kiv/harness.h"
#include "kiv/harness/child_process.h"
#include "kiv/harness/generators.h"

namespace {

using namespace std::chrono_literals;

constexpr std::string_view selected = "selected by the tests";

// Taken at static initialisation, so a fresh process of the program has
// its own; a fork keeps the parent's.
const pid_t pid_at_start = getpid();

bool in_fresh_process() {
  return getpid() == pid_at_start;
}

volatile int kept_from_the_optimiser = 0;

// Allocates and frees small blocks without pause until `done` holds or
// `cap` has passed: a fork on another thread meanwhile is likely to copy
// the allocator's lock as this thread holds it.
template <class Done>
void allocate_until(Done done, std::chrono::seconds cap) {
  const auto give_up = std::chrono::steady_clock::now() + cap;
  while (!done() && std::chrono::steady_clock::now() < give_up) {
    for (int round = 0; round < 100; ++round) {
      std::vector<int> block(100, round);
      kept_from_the_optimiser = block.back();
    }
  }
}

// Sets a flag when the case ends, however it ends.
struct SetOnExit {
  std::atomic<bool>& flag;
  ~SetOnExit() { flag.store(true); }
};

// Where the call runs, for the mode the test runs the program in: the
// pattern comes from EXPECTED_CHILD.
std::atomic<bool> child_kind_done{false};

const kiv::harness::Registered busy_while_child_kind_runs =
    kiv::harness::test("busy_while_child_kind_runs", [] {
      allocate_until([] { return child_kind_done.load(); }, 30s);
    }).mark_ignored(selected);

const kiv::harness::Registered child_kind =
    kiv::harness::test("child_kind", [] {
      const SetOnExit done{child_kind_done};
      const char* expected = std::getenv("EXPECTED_CHILD");
      KIV_REQUIRE(expected != nullptr);
      kiv::harness::require_death(
          [] {
            std::fputs(in_fresh_process() ? "the call ran in a fresh process\n"
                                          : "the call ran in a fork\n",
                       stderr);
            std::abort();
          },
          expected);
    }).mark_ignored(selected);

// The call starts with the signal mask the run started with, whatever the
// case blocked since: SIGUSR2, blocked by whoever started the program,
// stays blocked, and SIGUSR1, blocked by the case, is open again.
struct BlockedWhileAlive {
  sigset_t signals;
  explicit BlockedWhileAlive(int number) {
    sigemptyset(&signals);
    sigaddset(&signals, number);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  }
  ~BlockedWhileAlive() { pthread_sigmask(SIG_UNBLOCK, &signals, nullptr); }
};

const kiv::harness::Registered mask_of_the_start =
    kiv::harness::test("mask_of_the_start", [] {
      const BlockedWhileAlive blocked(SIGUSR1);
      kiv::harness::require_death(
          [] {
            sigset_t now;
            pthread_sigmask(SIG_SETMASK, nullptr, &now);
            std::fprintf(stderr, "SIGUSR1 %s, SIGUSR2 %s\n",
                         sigismember(&now, SIGUSR1) == 1 ? "blocked" : "open",
                         sigismember(&now, SIGUSR2) == 1 ? "blocked" : "open");
            std::abort();
          },
          "^SIGUSR1 open, SIGUSR2 blocked\n$");
    }).mark_ignored(selected);

// Death checks while another case allocates without pause.
constexpr int dying_row_count = 40;
std::atomic<int> dying_rows_done{0};

const kiv::harness::Registered allocates_while_deaths_run =
    kiv::harness::test("allocates_while_deaths_run", [] {
      allocate_until([] { return dying_rows_done.load() == dying_row_count; }, 60s);
    }).mark_ignored(selected);

struct CountOnExit {
  ~CountOnExit() { ++dying_rows_done; }
};

const kiv::harness::Registered dies_while_another_allocates =
    kiv::harness::table("dies_while_another_allocates", kiv::harness::range(0, dying_row_count),
                        [](const int&) {
                          const CountOnExit counted;
                          for (int check = 0; check < 5; ++check)
                            kiv::harness::require_death([] { std::exit(3); }, "");
                        })
        .mark_ignored(selected);

// Two rows, each making its death check only when a row has run before in
// this process; a fresh process runs one case alone, so there it never
// gets to the check.
std::atomic<int> earlier_runs{0};

const kiv::harness::Registered earlier_run_needed =
    kiv::harness::table("earlier_run_needed", kiv::harness::values(1, 2), [](const int&) {
      if (earlier_runs.fetch_add(1) > 0) kiv::harness::require_death([] { std::abort(); }, "");
    }).mark_ignored(selected);

// A row whose name differs in every process, so a fresh process has no
// case of that name.
struct Row {
  std::string name;
};
const std::vector<Row> pid_rows{{"pid_" + std::to_string(getpid())}};

const kiv::harness::Registered named_by_pid =
    kiv::harness::table("named_by_pid", pid_rows, [](const Row&) {
      kiv::harness::require_death([] { std::abort(); }, "");
    }).mark_ignored(selected);

// Appends `name` to the file DEATH_LOG names, when it names one: which
// calls ran, and how often.
void log_call(const char* name) {
  if (const char* path = std::getenv("DEATH_LOG"))
    std::ofstream(path, std::ios::app) << name << "\n";
}

// Several calls in one case, each with a pattern that only its own call's
// standard error matches; what the case prints before them is printed
// again by each fresh process and must stay out of the calls' output. A
// fresh process passes over the death checks before its own call but runs
// the calls whose result the case uses.
const kiv::harness::Registered deaths_in_order =
    kiv::harness::test("deaths_in_order", [] {
      std::printf("the case's own output\n");
      std::fputs("the case's own error output\n", stderr);
      int passed = 0;
      kiv::harness::check_death(
          [] {
            log_call("first");
            std::fputs("first\n", stderr);
            std::abort();
          },
          "^first\n$");
      ++passed;
      kiv::harness::require_death(
          [] {
            log_call("second");
            std::fputs("second\n", stderr);
            _exit(2);
          },
          "^second\n$");
      ++passed;
      // A fresh process takes its request out of the environment, so no
      // program the call starts sees it.
      const kiv::harness::ChildResult third = kiv::harness::run_in_child([] {
        log_call("third");
        std::printf("third\n");
        return std::system("printenv KIV_TEST_CHILD_CALL") == 0 ? 1 : 4;
      });
      kiv::harness::require_eq(third.out, "third\n");
      kiv::harness::require_eq(third.err, "");
      kiv::harness::require_eq(third.exit_status, std::optional(4));
      kiv::harness::check_death(
          [] {
            log_call("fourth");
            std::fputs("fourth\n", stderr);
            _exit(5);
          },
          "^fourth\n$");
      kiv::harness::require_eq(passed, 2);
    }).mark_ignored(selected);

// Fails by its own checks alone: a continuing one before the death checks
// and a stopping one after them.
const kiv::harness::Registered soft_failure_around_deaths =
    kiv::harness::test("soft_failure_around_deaths", [] {
      kiv::harness::check_eq(1 + 1, 3);
      kiv::harness::require_death([] { std::abort(); }, "");
      kiv::harness::check_death(
          [] {
            std::fputs("late\n", stderr);
            _exit(1);
          },
          "late");
      kiv::harness::require_eq(2 + 2, 5);
    }).mark_ignored(selected);

bool process_ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && line.compare(name_end, 4, ") Z ") == 0;
}

// The first call returns at once where it first runs (as the awaited call
// of a fresh process). The fresh process of the second call runs the first
// again as its own child, which notes its id in $DEATH_CHECK_PID_FILE and
// hangs; killing that fresh process at the second call's deadline must end
// the child too.
const kiv::harness::Registered deadline_ends_the_fresh_process_and_its_children =
    kiv::harness::test("deadline_ends_the_fresh_process_and_its_children", [] {
      const char* pid_file = std::getenv("DEATH_CHECK_PID_FILE");
      KIV_REQUIRE(pid_file != nullptr);
      const kiv::harness::ChildResult first = kiv::harness::run_in_child([pid_file] {
        if (in_fresh_process()) return 0;
        std::ofstream(pid_file) << getpid() << "\n";
        for (;;) pause();
      });
      kiv::harness::require_eq(first.exit_status, std::optional(0));
      auto second = [] {
        std::fputs("not reached: the first call never returns here\n", stderr);
        return 0;
      };
      const kiv::harness::ChildResult killed = kiv::harness::detail::run_in_child(
          &kiv::harness::detail::child_status<decltype(second)>, &second, 3000ms);
      KIV_REQUIRE(killed.killed_at_deadline == 3000ms);
      kiv::harness::require_eq(killed.signal, std::optional(SIGKILL));
      pid_t grandchild = 0;
      KIV_REQUIRE(std::ifstream(pid_file) >> grandchild);
      const auto give_up = std::chrono::steady_clock::now() + 10s;
      while (!process_ended(grandchild) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(10ms);
      }
      KIV_REQUIRE(process_ended(grandchild));
    }).mark_ignored(selected);

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv);
}
