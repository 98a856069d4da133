/*
 * Reads both forms with integer arithmetic alone, so no decimal is rounded, and answers malformed
 * or out-of-range text with nullopt, leaving the wording of the error to the caller.
 */
#include "config/duration_text.h"

#include <variant>

#include "config/unsigned_text.h"

namespace kiv::harness::detail {

std::optional<std::chrono::milliseconds> parse_seconds(std::string_view text) {
  // At this limit the time is 10^12 milliseconds or 10^18 nanoseconds, both within 64 signed bits.
  constexpr std::uint64_t most_seconds = 1'000'000'000;
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  // "5" passes, while "5.", ".5" and "1.2345" are refused.
  if (whole.empty() || (point != std::string_view::npos && fraction.empty()) ||
      fraction.size() > 3 || whole.front() == '+') {
    return std::nullopt;
  }
  const auto seconds = parse_unsigned(whole, most_seconds);
  if (!std::holds_alternative<std::uint64_t>(seconds)) return std::nullopt;
  std::uint64_t milliseconds = std::get<std::uint64_t>(seconds) * 1000;
  // Each decimal is worth a tenth of the one before: "1.25" gives 1000 + 2 * 100 + 5 * 10 = 1250.
  std::uint64_t scale = 100;
  for (const char digit : fraction) {
    if (digit < '0' || digit > '9') return std::nullopt;
    milliseconds += static_cast<std::uint64_t>(digit - '0') * scale;
    scale /= 10;
  }
  // Zero is tested on the sum, so "0" and "0.000" are refused but "0.001" is 1 ms.
  if (milliseconds == 0) return std::nullopt;
  return std::chrono::milliseconds{static_cast<std::int64_t>(milliseconds)};
}

std::optional<TimeThreshold> parse_threshold(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto warn = parse_unsigned(text.substr(0, comma), max_threshold_ms);
  const auto critical = parse_unsigned(text.substr(comma + 1), max_threshold_ms);
  if (!std::holds_alternative<std::uint64_t>(warn) ||
      !std::holds_alternative<std::uint64_t>(critical)) {
    return std::nullopt;
  }
  const TimeThreshold threshold{
      std::chrono::milliseconds{static_cast<std::int64_t>(std::get<std::uint64_t>(warn))},
      std::chrono::milliseconds{static_cast<std::int64_t>(std::get<std::uint64_t>(critical))}};
  // Equal times are accepted.
  if (threshold.warn > threshold.critical) return std::nullopt;
  return threshold;
}

}  // namespace kiv::harness::detail
