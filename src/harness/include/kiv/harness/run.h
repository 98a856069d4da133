// The harness's run entry.
//
//   int main(int argc, char** argv) { return kiv::harness::run(argc, argv, registry); }
//
// The cases run are the registry's and those registered with
// kiv::harness::Registered (registration.h); with registered cases, all of them
// are sorted by name, otherwise the registry keeps its own order.
//
// run() reads the test program's command line (--help shows it), selects
// the cases of `registry`, lists or runs them and prints the report. It
// returns 0 when no selected case failed, after --help and after --list;
// 101 when a case failed, on a command-line error and on an output error,
// each reported on standard error as "error: " and a message. main returns
// the status; no case or harness path calls exit().
//
// Where other threads run, a death check runs its call in a fresh process
// of the test program (child_process.h): run() in that process sees the
// harness's own KIV_TEST_CHILD_CALL, runs the one case up to the call,
// and never returns; so main's code before run() runs there too.
//
// The KIV_TEST_* environment variables (worker count, capture, isolation,
// shuffling, time thresholds) are listed in docs/harness-reference.md.
//
// Capture: in thread mode everything a case writes through std::cout,
// std::cerr and std::clog, and the report of its failure, goes into its own
// buffer; C stdio, write(2) and threads that the case starts itself reach
// the console directly. In process mode the case's standard output and
// standard error descriptors are captured, so every channel is.
#pragma once

#include <span>

#include "kiv/harness/test_case.h"

namespace kiv::harness {

int run(int argc, char** argv, std::span<const TestCase> registry);

// The same for a program whose cases all register themselves
// (registration.h). run() with a registry runs the registered cases too.
int run(int argc, char** argv);

}  // namespace kiv::harness
