// Unstable mode: the environment lets -Z in, and -Z unstable-options lets
// in the unstable options, formats and variables. The words of every
// message about it come from the two rows of the option table.
#pragma once

#include <string>
#include <string_view>

#include "config/environment.h"
#include "config/harness_error.h"

namespace kiv::harness::detail {

// Whether the environment accepts -Z at all.
bool unstable_mode_requested(const Environment& env);

// "-Z unstable-options".
std::string unstable_switch();
// The variable and the value that accept -Z: "NAME=1".
std::string unstable_mode_setting();

// "WHAT is unstable: it needs -Z unstable-options (and NAME=1)", where WHAT
// is "the option `--fail-fast`" or "the format `json`".
HarnessError unstable_refusal(std::string_view what);

}  // namespace kiv::harness::detail
