/*
 * Keeps running totals of work left and work done, and turns them into a guess of the wall time
 * left. The constructor puts each name either into the recorded seconds or into the count without
 * a record; finished() takes the case out of the same side and adds its measured time to the work
 * done. The map is searched again at each finish, so it must outlive this object.
 */
#include "report/time_left.h"

#include <algorithm>

namespace kiv::harness::detail {
namespace {

double seconds(std::chrono::nanoseconds time) {
  return std::chrono::duration<double>(time).count();
}

}  // namespace

TimeLeft::TimeLeft(std::span<const std::string_view> names, const RecordedDurations* recorded)
    : recorded_(recorded), total_(names.size()) {
  for (const std::string_view name : names) {
    const auto found =
        recorded_ ? recorded_->find(std::string(name)) : RecordedDurations::const_iterator{};
    if (recorded_ && found != recorded_->end()) {
      recorded_left_ += seconds(found->second);
    } else {
      ++unrecorded_left_;
    }
  }
}

void TimeLeft::finished(std::string_view name, std::optional<std::chrono::nanoseconds> time) {
  ++finished_;
  const auto found =
      recorded_ ? recorded_->find(std::string(name)) : RecordedDurations::const_iterator{};
  if (recorded_ && found != recorded_->end()) {
    // Rounding in the repeated subtraction can end slightly below zero, hence the clamp.
    recorded_left_ = std::max(0.0, recorded_left_ - seconds(found->second));
  } else if (unrecorded_left_ > 0) {
    --unrecorded_left_;
  }
  if (time) {
    ++timed_;
    work_done_ += seconds(*time);
  }
}

std::optional<std::chrono::nanoseconds> TimeLeft::estimate(std::chrono::nanoseconds elapsed,
                                                           std::chrono::nanoseconds running) const {
  if (finished_ >= total_) return std::chrono::nanoseconds{0};
  // From here on timed_ and finished_ are at least 1, so neither can be a zero divisor below.
  if (timed_ == 0) return std::nullopt;
  const double wall = seconds(elapsed);
  double left = 0;
  if (work_done_ > 0 && wall > 0) {
    const double mean = work_done_ / static_cast<double>(timed_);
    // With 6 s recorded, 2 unrecorded cases at a mean of 2 s and 1 s already run, 9 s of work are
    // left; if 8 s of work took 4 s of wall time, that is 4.5 s.
    const double work_left = std::max(
        0.0, recorded_left_ + static_cast<double>(unrecorded_left_) * mean - seconds(running));
    // As many cases at once as so far: the work done in the time it took.
    left = work_left * wall / work_done_;
  } else {
    // Cases too quick to time: the rate of cases so far.
    left = wall * static_cast<double>(total_ - finished_) / static_cast<double>(finished_);
  }
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(left));
}

}  // namespace kiv::harness::detail
