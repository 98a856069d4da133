// The kind of a test case, which selects its time thresholds. A header of
// its own, so that the settings of a run can name the kinds without the
// case descriptors (test_case.h).
#pragma once

#include <cstdint>

namespace kiv::harness {

// Selects the time thresholds of --report-time and --ensure-time; `other`
// has none.
enum class Kind : std::uint8_t { unit, integration, doc, other };

}  // namespace kiv::harness
