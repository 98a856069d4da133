// How the reports name the processes a case left running: each by its id
// and its command name, quoted (a name is any bytes the case chose).
#pragma once

#include <string>
#include <vector>

#include "os/leaked_processes.h"

namespace kiv::harness::detail {

// `4242 "sleep", 4243 "sh"`.
std::string leaked_processes_text(const std::vector<LeakedProcess>& processes);

// "left 2 processes running, killed: 4242 \"sleep\", 4243 \"sh\"": the
// result line's note, and the failure of KIV_TEST_LEAKS=fail.
std::string leak_note(const std::vector<LeakedProcess>& processes);

}  // namespace kiv::harness::detail
