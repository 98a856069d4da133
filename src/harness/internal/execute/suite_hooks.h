// The suite hooks of fixtures (SuiteHooks, test_case.h) in this process: a
// fixture's set-up runs before the first of its cases that runs here, on
// that case's thread, once whichever thread asks first (the others wait for
// it); its tear-down runs when the process is done with cases. A set-up
// that failed is not run again: every later case of its fixture here takes
// its failure, and its tear-down does not run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/harness/test_case.h"

namespace kiv::harness::detail {

// How a set-up ended, when it did not succeed: what each case of its
// fixture reports instead of running.
struct SuiteSetUpEnding {
  bool skipped = false;  // by kiv::harness::skip: the cases are ignored, `message` the reason
  std::string message;
};

// Before a case whose fixture has suite hooks.
std::optional<SuiteSetUpEnding> enter_suite(const SuiteHooks& hooks);

// Runs the tear-down of every fixture whose cases ran here and whose set-up
// succeeded, the last one entered first, and forgets them all, so that a
// later run in this process sets them up again. `before_each` hears each
// fixture's quoted name before its tear-down runs, `failed` each failure
// as the run reports it, as soon as it is known (a later tear-down may end
// the process).
void tear_down_suites(const std::function<void(std::string_view fixture)>& before_each,
                      const std::function<void(std::string failure)>& failed);

// The fixture's name for messages: quoted.
std::string quoted_fixture_name(const SuiteHooks& hooks);

}  // namespace kiv::harness::detail
