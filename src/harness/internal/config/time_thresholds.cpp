/*
 * Judges a case's time by the thresholds of its kind, and formats times in seconds. Both
 * judgements look the thresholds up through for_kind, so a kind without them is neither marked
 * slow nor over its limit.
 */
#include "config/time_thresholds.h"

#include <cstdio>

namespace kiv::harness::detail {

std::optional<TimeThreshold> TimeThresholds::for_kind(Kind kind) const {
  switch (kind) {
    case Kind::unit:
      return unit;
    case Kind::integration:
      return integration;
    case Kind::doc:
      return doc;
    case Kind::other:
      break;
  }
  return std::nullopt;
}

TimeLevel TimeThresholds::level(Kind kind, std::chrono::nanoseconds time) const {
  const auto threshold = for_kind(kind);
  if (!threshold) return TimeLevel::normal;
  // Both comparisons are strict: with warn at 50 ms and critical at 100 ms, exactly 100 ms is
  // still a warning.
  if (time > threshold->critical) return TimeLevel::critical;
  if (time > threshold->warn) return TimeLevel::warning;
  return TimeLevel::normal;
}

bool TimeLimit::exceeded_by(Kind kind, std::chrono::nanoseconds time) const {
  if (!enforced) return false;
  const auto limit = thresholds.for_kind(kind);
  return limit && time > limit->critical;
}

std::string format_seconds(std::chrono::nanoseconds time, int decimals) {
  char text[48];
  // 1500 ms with 3 decimals gives "1.500s".
  const int length = std::snprintf(text, sizeof text, "%.*fs", decimals,
                                   std::chrono::duration<double>(time).count());
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace kiv::harness::detail
