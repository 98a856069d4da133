// Cases that leave processes running in every way a case can, and one that
// leaves none, for the end-to-end test of leaks (e2e_leaks_test.py). Each
// leaked process sleeps for a minute unless the harness ends it.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "kiv/harness.h"

namespace {

// A minute: far longer than any run of these cases.
[[noreturn]] void become_sleep() {
  execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
  _exit(127);
}

// Returns once the child has become `sleep` (its end of the pipe closes
// at the exec), so that its name is sleep's when the harness looks.
pid_t start_sleep() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) become_sleep();
  close(ends[1]);
  char byte = 0;
  while (read(ends[0], &byte, 1) > 0) {
  }
  close(ends[0]);
  return pid;
}

// Forks a child that runs `in_child` and exits; waits for that child.
template <typename InChild>
void through_a_child(InChild in_child) {
  const pid_t child = fork();
  if (child == 0) {
    in_child();
    _exit(0);
  }
  waitpid(child, nullptr, 0);
}

const kiv::harness::Registered leaks_a_child = kiv::harness::test(
    "leaks_a_child", [] { kiv::harness::require(start_sleep() > 0, "the sleep started"); });

// Its parent ends: it stays in the case's process group.
const kiv::harness::Registered leaks_a_grandchild =
    kiv::harness::test("leaks_a_grandchild", [] { through_a_child([] { start_sleep(); }); });

// A session of its own and an ended parent: out of the group, out of the
// tree, but for the subreaper.
const kiv::harness::Registered leaks_a_daemon = kiv::harness::test("leaks_a_daemon", [] {
  through_a_child([] {
    setsid();
    start_sleep();
  });
});

// A command name that would move the terminal and forge a quote.
const kiv::harness::Registered leaks_an_odd_name = kiv::harness::test("leaks_an_odd_name", [] {
  int ends[2];
  // Close-on-exec: what other cases exec at the same time must not hold it.
  kiv::harness::require(pipe2(ends, O_CLOEXEC) == 0, "a pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_NAME, "odd\"na\nme\x1b", 0, 0, 0);
    // Named now. Its own pipe goes, and those of cases on other threads
    // that it was forked with, which they wait on.
    for (int descriptor = 3; descriptor < 1024; ++descriptor) close(descriptor);
    pause();
    _exit(0);
  }
  close(ends[1]);
  char byte = 0;
  while (read(ends[0], &byte, 1) > 0) {
  }
  close(ends[0]);
  kiv::harness::require(pid > 0, "the child started");
});

const kiv::harness::Registered leaks_and_fails = kiv::harness::test("leaks_and_fails", [] {
  start_sleep();
  kiv::harness::require_eq(1, 2);
});

const kiv::harness::Registered waits_for_its_child = kiv::harness::test("waits_for_its_child", [] {
  through_a_child([] {});
  const pid_t pid = start_sleep();
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
});

// A helper process that the suite set-up starts for the fixture's cases
// and its tear-down ends: the fixture's, not a leak of the case that
// happened to run first.
struct WithHelper {
  static inline pid_t helper = 0;
  static void set_up_suite() { helper = start_sleep(); }
  static void tear_down_suite() {
    kill(helper, SIGKILL);
    waitpid(helper, nullptr, 0);
  }
};

const kiv::harness::Registered uses_the_helper = kiv::harness::test<WithHelper>(
    "helper::uses_it",
    [](WithHelper&) { kiv::harness::require(WithHelper::helper > 0, "a helper"); });

const kiv::harness::Registered uses_the_helper_again =
    kiv::harness::test<WithHelper>("helper::uses_it_again", [](WithHelper&) {
      kiv::harness::require(kill(WithHelper::helper, 0) == 0, "the helper runs");
    });

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv);
}
