// The test harness's front door: declare cases (test_case.h), check inside
// them (checks.h) and run a registry from main (run.h).
#pragma once

#include "kiv/harness/checks.h"
#include "kiv/harness/run.h"
#include "kiv/harness/test_case.h"
