// --logfile: one line per result, "RESULT NAME" and the time when times are
// shown, each flushed when its case finishes; nothing else of the run.
#pragma once

#include <memory>
#include <variant>

#include "config/harness_error.h"
#include "config/slices.h"
#include "report/reporter.h"

namespace kiv::harness::detail {

// The reporter that writes the logfile `settings.logfile` names, which it
// opens (truncated) now and closes when it goes; or why the file could not
// be opened. Once a line cannot be written, its output_error says so.
std::variant<std::unique_ptr<Reporter>, HarnessError> open_logfile(const ReportSettings& settings);

}  // namespace kiv::harness::detail
