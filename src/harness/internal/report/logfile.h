// --logfile: one line per result, "RESULT NAME" and the time when times are
// shown.
#pragma once

#include "kiv/harness/test_case.h"
#include "report/case_result.h"
#include "report/output.h"

namespace kiv::harness::detail {

void write_log_line(Output& log, const TestCase& test, const CaseResult& result, bool show_time);

}  // namespace kiv::harness::detail
