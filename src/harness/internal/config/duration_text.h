// Reading the durations that environment variables give: a case's
// deadline in seconds and the warning and critical times of a case kind.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "config/time_thresholds.h"

namespace kiv::harness::detail {

// Times are compared in nanoseconds, so a threshold must fit there: about
// 292 years.
inline constexpr std::uint64_t max_threshold_ms =
    static_cast<std::uint64_t>(std::chrono::nanoseconds::max().count()) / 1'000'000;

// "SECONDS", a positive decimal number with at most three decimals.
std::optional<std::chrono::milliseconds> parse_seconds(std::string_view text);

// "WARN_MS,CRITICAL_MS" with WARN_MS <= CRITICAL_MS <= max_threshold_ms.
std::optional<TimeThreshold> parse_threshold(std::string_view text);

}  // namespace kiv::harness::detail
