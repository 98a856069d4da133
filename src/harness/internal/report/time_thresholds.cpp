/*
 * Grades a case's duration against the limits for its kind, and reads those limits from the
 * environment. thresholds_from_environment() starts from a default set, overwrites the limits
 * whose variable is set and stops at the first malformed one with an error text instead of a set.
 * level() then works on the finished set.
 */
#include "report/time_thresholds.h"

#include <cstdio>

#include "command_line/unsigned_text.h"

namespace harness {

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

// Both limits are exclusive, and the higher one is tested first because a time above it is above
// the lower one too. With limits of 50 and 100 ms, exactly 50 ms is normal, 100 ms is a warning
// and 101 ms is critical.
TimeLevel TimeThresholds::level(Kind kind, std::chrono::nanoseconds time) const {
  const auto threshold = for_kind(kind);
  if (!threshold) return TimeLevel::normal;
  if (time > threshold->critical) return TimeLevel::critical;
  if (time > threshold->warn) return TimeLevel::warning;
  return TimeLevel::normal;
}

namespace {

std::optional<TimeThreshold> parse_threshold(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  // The bound passed here is the largest value that the signed cast below can hold.
  const auto warn = parse_unsigned(text.substr(0, comma), INT64_MAX);
  const auto critical = parse_unsigned(text.substr(comma + 1), INT64_MAX);
  if (!std::holds_alternative<std::uint64_t>(warn) ||
      !std::holds_alternative<std::uint64_t>(critical)) {
    return std::nullopt;
  }
  const TimeThreshold threshold{
      std::chrono::milliseconds{static_cast<std::int64_t>(std::get<std::uint64_t>(warn))},
      std::chrono::milliseconds{static_cast<std::int64_t>(std::get<std::uint64_t>(critical))}};
  // Equal limits are accepted: with `100,100` a time goes straight from normal to critical.
  if (threshold.warn > threshold.critical) return std::nullopt;
  return threshold;
}

}  // namespace

std::variant<TimeThresholds, std::string> thresholds_from_environment(const Environment& env) {
  TimeThresholds thresholds;
  // Each row holds a reference into `thresholds`, so assigning to a row's threshold changes the
  // set that is returned.
  const struct {
    const char* name;
    TimeThreshold& threshold;
  } variables[] = {{"KIV_TEST_TIME_UNIT", thresholds.unit},
                   {"KIV_TEST_TIME_INTEGRATION", thresholds.integration},
                   {"KIV_TEST_TIME_DOCTEST", thresholds.doc}};
  for (const auto& variable : variables) {
    const auto value = env(variable.name);
    if (!value) continue;
    const auto parsed = parse_threshold(*value);
    if (!parsed) {
      return std::string("the environment variable ") + variable.name + " is `" + *value +
             "`; it should be WARN_MS,CRITICAL_MS with WARN_MS not above CRITICAL_MS";
    }
    variable.threshold = *parsed;
  }
  return thresholds;
}

// The time is rounded to `decimals` places: 1500 ms with 2 decimals gives `1.50s`.
std::string format_seconds(std::chrono::nanoseconds time, int decimals) {
  char text[48];
  const int length = std::snprintf(text, sizeof text, "%.*fs", decimals,
                                   std::chrono::duration<double>(time).count());
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace harness
