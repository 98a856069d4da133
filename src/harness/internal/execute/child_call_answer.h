// A fresh process of the test program, started to run one call of one case
// in a child (child_process.h, cases/child_call_request.h). run() hands it
// the request before anything of a normal run: no report, no marker files,
// no output of its own.
#pragma once

#include <span>
#include <string_view>

#include "kiv/harness/test_case.h"

namespace kiv::harness::detail {

// Runs the requested case alone on this thread, up to the requested call,
// which then runs as a forked child's would and ends the process. A case
// that ends without reaching the call, or that the program does not have,
// is told to the parent through the call's ending record; the process
// then exits with status 1.
[[noreturn]] void answer_child_call(std::string_view request, std::span<const TestCase> registry);

}  // namespace kiv::harness::detail
