// What the signal handlers of a run, and a forked child, read of the
// SignalGuard in force: plain data and lock-free atomics only, set up
// before any handler is installed. The guard itself, its crash and exit
// handlers and the reset of a forked child share it; nothing outside os/
// needs it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <string_view>

namespace kiv::harness::detail {

// Not a signal number: an exit() or quick_exit() claimed the run's end.
inline constexpr int exit_claim = -1;

struct GuardState {
  std::atomic<bool> armed{false};
  bool catches_exits = false;
  int exit_failure_status = 1;
  // The setting that runs each case in a process of its own, which the
  // last words of a crash advise ("KIV_TEST_ISOLATION=process").
  std::string_view isolating_setting;
  int wake_read = -1;
  int wake_write = -1;
  pid_t owner_process = 0;  // a forked copy is not the run
  // The thread that waits for the note, which cannot wait for itself; 0
  // while another thread waits for it for the guard's own thread.
  std::atomic<pid_t> owner_thread{0};
  // The signal, or exit_claim, of whatever ended the run first.
  std::atomic<int> caught_number{0};
  // When an interrupt claimed it (CLOCK_MONOTONIC); 0 for a crash or an
  // exit, or none yet.
  std::atomic<std::int64_t> interrupted_at_ns{0};
  // A crash or an exit has noted its case's name and its status.
  std::atomic<bool> details_ready{false};
  std::atomic<const std::string_view*> crashed_case{nullptr};
  int exit_status = 0;
  bool exit_status_known = false;
  std::atomic<bool> report_written{false};
  struct sigaction previous[NSIG] {};
  // What the guard put in their place, for thread mode to put back after
  // a case that changed them.
  struct sigaction installed[NSIG] {};
  bool replaced[NSIG]{};
  sigset_t mask_at_start{};
};

extern GuardState guard_state;

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::int64_t>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<const std::string_view*>::is_always_lock_free);

// The calling thread's id, which the kernel gives each thread.
pid_t this_thread_id();

// Tells the waiting thread that something was noted: a byte to the wake
// pipe, leaving errno as it was.
void wake_owner();

// Sleeps in steps of 10 ms until `done` or about `seconds` have passed.
void wait_for(const std::atomic<bool>& done, int seconds);

// Installs `action` (its mask emptied) for `number`, keeping the action it
// replaces for the guard to put back.
void install(int number, struct sigaction action);

}  // namespace kiv::harness::detail
