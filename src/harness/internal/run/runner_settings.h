// What the runners (threads or a process per case) need beyond the plan.
#pragma once

#include <chrono>
#include <cstddef>

#include "run/clock.h"

namespace harness {

struct RunnerSettings {
  std::size_t workers = 1;  // at least 1
  bool capture = true;
  Clock clock = &steady_now;
  // With more than one worker, a case running this long gets one line.
  std::chrono::seconds long_running_after{60};
};

}  // namespace harness
