// --list: the selected cases in registry order, in the listing of the
// format's row (report/reporters.h).
#pragma once

#include <span>

#include "config/slices.h"
#include "plan/selection.h"
#include "report/output.h"

namespace kiv::harness::detail {

// The listing of `format`, flushed.
void write_listing(Output& out, Format format, std::span<const PlannedCase> cases);

// The listings a format's row names. Each writes and leaves the flush to
// write_listing.
// "NAME: test" lines, then the totals.
void write_counted_listing(Output& out, std::span<const PlannedCase> cases);
// The "NAME: test" lines only.
void write_name_listing(Output& out, std::span<const PlannedCase> cases);
// A discovery event, one event per case with its descriptor fields, and a
// completed event with the counts.
void write_json_listing(Output& out, std::span<const PlannedCase> cases);

}  // namespace kiv::harness::detail
