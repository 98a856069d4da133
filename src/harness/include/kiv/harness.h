// The test harness's front door: declare cases (test_case.h, registration.h),
// check inside them (checks.h, comparisons.h, exception_checks.h,
// death_checks.h), give failures context (context.h) and run them from main
// (run.h).
//
// It is light to compile: <string_view>, <optional>, <span> and a few small
// headers, no <string>, <memory> or <chrono>. std::string is declared, not
// defined: a file that builds texts, or calls kiv::harness::diagnostic,
// includes <string> itself. One part is left out: run_in_child and the
// ChildResult it returns, in kiv/harness/child_process.h, which brings
// <chrono> and <string>.
#pragma once

#include "kiv/harness/checks.h"
#include "kiv/harness/comparisons.h"
#include "kiv/harness/context.h"
#include "kiv/harness/death_checks.h"
#include "kiv/harness/exception_checks.h"
#include "kiv/harness/failure.h"
#include "kiv/harness/registration.h"
#include "kiv/harness/run.h"
#include "kiv/harness/test_case.h"
