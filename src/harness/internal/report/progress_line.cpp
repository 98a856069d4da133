/*
 * Turns a ProgressState and a point in time into the status line, keeping nothing between calls.
 * The counts and times come first and the running cases last, so a narrow terminal loses the cases
 * before the counts. The cut to `columns` is made once, on the finished text, after the names are
 * escaped.
 */
#include "report/progress_line.h"

#include <algorithm>

#include "kiv/text/quote.h"
#include "report/display_columns.h"

namespace kiv::harness::detail {
namespace {

// The names shown at most: more could never fit a line, and each costs.
constexpr std::size_t shown_names = 16;

std::string two_digits(long long value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

// Rounds down at each step and takes a negative time as zero: 9.96s is 99 tenths, "9.9s"; 10.7s is
// 107 tenths, "10s"; 7384s gives "2h03m".
std::string short_duration(std::chrono::nanoseconds time) {
  const long long tenths = std::max<long long>(0, time.count() / 100'000'000);
  if (tenths < 100) return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "s";
  const long long secs = tenths / 10;
  if (secs < 60) return std::to_string(secs) + "s";
  if (secs < 3600) return std::to_string(secs / 60) + "m" + two_digits(secs % 60) + "s";
  return std::to_string(secs / 3600) + "h" + two_digits(secs / 60 % 60) + "m";
}

std::string progress_text(const ProgressState& state, std::chrono::steady_clock::time_point now,
                          std::size_t columns) {
  std::string line = std::to_string(state.done) + "/" + std::to_string(state.total) + " done";
  if (state.failed != 0) line += ", " + std::to_string(state.failed) + " failed";
  line += ", " + short_duration(state.elapsed) + " elapsed";
  if (state.left) line += ", about " + short_duration(*state.left) + " left";
  if (!state.running.empty()) {
    // A copy, since `state` is const and the sort reorders; only the names that will be shown are
    // put in order.
    std::vector<RunningCase> running = state.running;
    const std::size_t shown = std::min(running.size(), shown_names);
    std::partial_sort(running.begin(), running.begin() + static_cast<std::ptrdiff_t>(shown),
                      running.end(), [](const RunningCase& a, const RunningCase& b) {
                        // The name settles equal start times, so that such cases do not swap
                        // places between renders.
                        return a.since < b.since || (a.since == b.since && a.name < b.name);
                      });
    line += "; running: ";
    for (std::size_t i = 0; i < shown; ++i) {
      if (i != 0) line += ", ";
      text::append_escaped(line, running[i].name);
      line += " (" + short_duration(now - running[i].since) + ")";
    }
    if (shown < running.size()) line += ", " + std::to_string(running.size() - shown) + " more";
  }
  return std::string(cut_to_columns(line, columns));
}

}  // namespace kiv::harness::detail
