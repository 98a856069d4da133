// Several reporters as one: the console's report, the JUnit copy a build
// system asked for, the logfile.
#pragma once

#include <memory>
#include <vector>

#include "report/reporter.h"

namespace kiv::harness::detail {

// Hands every event to each of `reporters` in their order, so that what
// the first writes for an event is written before the others write theirs;
// its output error is the first of theirs.
std::unique_ptr<Reporter> fan_out(std::vector<std::unique_ptr<Reporter>> reporters);

}  // namespace kiv::harness::detail
