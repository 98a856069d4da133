// --list: the selected cases in registry order.
#pragma once

#include <span>

#include "config/slices.h"
#include "plan/selection.h"
#include "report/output.h"

namespace kiv::harness::detail {

// Pretty (and JUnit): "NAME: test" lines, then the totals. Terse: the lines
// only. JSON: a discovery event, one event per case with its descriptor
// fields, and a completed event with the counts.
void write_listing(Output& out, Format format, std::span<const PlannedCase> cases);

}  // namespace kiv::harness::detail
