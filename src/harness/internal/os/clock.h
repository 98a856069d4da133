// The clock that times cases and runs; the harness's own tests inject a
// fixed one so that reported durations are deterministic.
#pragma once

#include <chrono>

namespace kiv::harness::detail {

using Clock = std::chrono::steady_clock::time_point (*)();

inline std::chrono::steady_clock::time_point steady_now() {
  return std::chrono::steady_clock::now();
}

}  // namespace kiv::harness::detail
