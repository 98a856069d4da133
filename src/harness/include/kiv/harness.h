// The test harness's front door: declare cases (test_case.h, registration.h),
// check inside them (checks.h, comparisons.h, exception_checks.h,
// child_process.h), give failures context (context.h) and run them from main
// (run.h).
#pragma once

#include "kiv/harness/checks.h"
#include "kiv/harness/child_process.h"
#include "kiv/harness/comparisons.h"
#include "kiv/harness/context.h"
#include "kiv/harness/exception_checks.h"
#include "kiv/harness/failure.h"
#include "kiv/harness/registration.h"
#include "kiv/harness/run.h"
#include "kiv/harness/test_case.h"
