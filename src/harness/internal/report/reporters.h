// The factories of the four reporters (reporter.h has the interface).
#pragma once

#include <memory>

#include "report/reporter.h"

namespace kiv::harness::detail {

std::unique_ptr<Reporter> make_pretty_reporter(Output& out, const ReportSettings& settings);
std::unique_ptr<Reporter> make_terse_reporter(Output& out, const ReportSettings& settings);
std::unique_ptr<Reporter> make_json_reporter(Output& out, const ReportSettings& settings);
std::unique_ptr<Reporter> make_junit_reporter(Output& out, const ReportSettings& settings);

}  // namespace kiv::harness::detail
