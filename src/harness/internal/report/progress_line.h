// The status line of a run: how many cases are done of how many, the
// failures so far, the running cases (the longest-running first), the time
// elapsed and an estimate of what is left, as one line of at most a given
// number of columns.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::harness::detail {

struct RunningCase {
  std::string_view name;  // raw: escaped when shown
  std::chrono::steady_clock::time_point since;
};

struct ProgressState {
  std::size_t done = 0;
  std::size_t total = 0;
  std::size_t failed = 0;
  std::chrono::nanoseconds elapsed{0};
  std::optional<std::chrono::nanoseconds> left;
  std::vector<RunningCase> running;  // in any order
};

// "12/300 done, 1 failed, 5s elapsed, about 42s left; running: a (3s), b";
// names escaped so that no control character reaches the terminal, the
// whole cut to `columns` by display width.
std::string progress_text(const ProgressState& state, std::chrono::steady_clock::time_point now,
                          std::size_t columns);

// "0.4s", "42s", "3m05s", "2h07m".
std::string short_duration(std::chrono::nanoseconds time);

}  // namespace kiv::harness::detail
