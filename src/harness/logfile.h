// --logfile: one line per result, "RESULT NAME" and the time when times are
// shown.
#pragma once

#include "harness/case_result.h"
#include "harness/output.h"
#include "harness/test_case.h"

namespace harness {

void write_log_line(Output& log, const TestCase& test, const CaseResult& result, bool show_time);

}  // namespace harness
