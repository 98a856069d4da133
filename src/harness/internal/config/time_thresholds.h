// The warning and critical times of --report-time and --ensure-time, per
// case kind.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "kiv/harness/case_kind.h"

namespace kiv::harness::detail {

struct TimeThreshold {
  std::chrono::milliseconds warn;
  std::chrono::milliseconds critical;
};

enum class TimeLevel : std::uint8_t { normal, warning, critical };

// Defaults; the time variables of the option table override them.
struct TimeThresholds {
  TimeThreshold unit{std::chrono::milliseconds{50}, std::chrono::milliseconds{100}};
  TimeThreshold integration{std::chrono::milliseconds{500}, std::chrono::milliseconds{1000}};
  TimeThreshold doc{std::chrono::milliseconds{500}, std::chrono::milliseconds{1000}};

  // A case of kind `other` has none.
  std::optional<TimeThreshold> for_kind(Kind kind) const;
  // Over the warning time, over the critical time, or neither.
  TimeLevel level(Kind kind, std::chrono::nanoseconds time) const;
};

// Whether times are shown, and against which thresholds.
struct TimeDisplay {
  bool shown = false;
  TimeThresholds thresholds;
};

// --ensure-time: a passed case that runs over the critical time of its kind
// fails.
struct TimeLimit {
  bool enforced = false;
  TimeThresholds thresholds;

  bool exceeded_by(Kind kind, std::chrono::nanoseconds time) const;
};

// "0.001s": seconds with three decimals, as result lines and logfiles show.
std::string format_seconds(std::chrono::nanoseconds time, int decimals = 3);

}  // namespace kiv::harness::detail
