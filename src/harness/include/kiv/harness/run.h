// The harness's run entry.
//
//   int main(int argc, char** argv) { return harness::run(argc, argv, registry); }
//
// run() reads the test program's command line (--help shows it), selects
// the cases of `registry`, lists or runs them and prints the report. It
// returns 0 when no selected case failed, after --help and after --list;
// 101 when a case failed, on a command-line error and on an output error,
// each reported on standard error as "error: " and a message. main returns
// the status; no case or harness path calls exit().
//
// Environment: KIV_TEST_THREADS (worker threads, default: the processors
// available), KIV_TEST_NOCAPTURE (anything but "0" turns capture off),
// KIV_TEST_UNSTABLE=1 (accept -Z unstable-options), KIV_TEST_ISOLATION
// (thread, the default, or process: a forked process per case); under -Z
// unstable-options also KIV_TEST_SHUFFLE, KIV_TEST_SHUFFLE_SEED and
// KIV_TEST_TIME_UNIT / _INTEGRATION / _DOCTEST ("WARN_MS,CRITICAL_MS").
//
// Capture: in thread mode everything a case writes through std::cout,
// std::cerr and std::clog, and the report of its failure, goes into its own
// buffer; C stdio, write(2) and threads that the case starts itself reach
// the console directly. In process mode the case's standard output and
// standard error descriptors are captured, so every channel is.
#pragma once

#include <span>

#include "kiv/harness/test_case.h"

namespace harness {

int run(int argc, char** argv, std::span<const TestCase> registry);

}  // namespace harness
