// The clocks of a run. `Clock` times cases and runs; the harness's own
// tests inject a fixed one so that reported durations are deterministic.
// `PacingClock` is what the scheduler and the executors go by: when cases
// began, deadlines, the long-running line, the ramp-up, and how long they
// sleep; the harness's own tests inject one that they move by hand.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kiv::harness::detail {

using Clock = std::chrono::steady_clock::time_point (*)();

inline std::chrono::steady_clock::time_point steady_now() {
  return std::chrono::steady_clock::now();
}

class PacingClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  virtual time_point now() const = 0;
  // Sleeps, `held` released, until `woken` is notified or the clock reads
  // `until`. It may return sooner: callers look at what they wait for and
  // at the clock again.
  virtual void wait_until(std::unique_lock<std::mutex>& held, std::condition_variable& woken,
                          time_point until) const = 0;
  // How long a wait of the system (poll) may block to wake at `until`,
  // never negative. A clock that the system does not keep answers with a
  // short time, so that the waiter looks at the clock again.
  virtual std::chrono::milliseconds system_timeout(time_point until) const = 0;

 protected:
  PacingClock() = default;
  PacingClock(const PacingClock&) = default;
  PacingClock& operator=(const PacingClock&) = default;
  ~PacingClock() = default;
};

// The process's steady clock.
class SteadyPacingClock final : public PacingClock {
 public:
  time_point now() const override { return std::chrono::steady_clock::now(); }
  void wait_until(std::unique_lock<std::mutex>& held, std::condition_variable& woken,
                  time_point until) const override {
    woken.wait_until(held, until);
  }
  std::chrono::milliseconds system_timeout(time_point until) const override {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now());
    return std::max(left, std::chrono::milliseconds{0});
  }
};

inline const SteadyPacingClock steady_pacing_clock{};

}  // namespace kiv::harness::detail
