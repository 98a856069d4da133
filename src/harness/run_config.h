// The run's settings that the environment can give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "harness/environment.h"
#include "harness/options.h"
#include "harness/time_thresholds.h"

namespace harness {

struct RunConfig {
  std::size_t threads = 1;
  bool capture = true;
};

// Capture is off with --no-capture or KIV_TEST_NOCAPTURE set to anything
// but "0".
bool capture_wanted(const Options& options, const Environment& env);

// The error names the variable and its value.
std::variant<RunConfig, std::string> resolve_run_config(const Options& options,
                                                        const Environment& env);

// Processors this process may run on; 1 when that cannot be found out.
std::size_t available_processors();

}  // namespace harness
