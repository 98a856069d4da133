// An estimate of how long the rest of a run takes: from the durations a
// previous run recorded for its cases where there are some, and for the
// others from the mean time of the cases finished so far; the work left is
// spread over as many cases at once as the run has managed so far.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kiv::harness::detail {

// Each case's duration in an earlier run, by its name.
using RecordedDurations = std::unordered_map<std::string, std::chrono::nanoseconds>;

class TimeLeft {
 public:
  // `names`: the cases the run will finish. `recorded` may be null (no
  // earlier run known); it is read here only.
  TimeLeft(std::span<const std::string_view> names, const RecordedDurations* recorded);

  // A case finished after `time` (none: it did not run, as an ignored one).
  void finished(std::string_view name, std::optional<std::chrono::nanoseconds> time);

  // What is left after `elapsed`, of which the running cases have already
  // run `running` together; empty until something has been learnt of the
  // pace, that is until a case that ran has finished.
  std::optional<std::chrono::nanoseconds> estimate(std::chrono::nanoseconds elapsed,
                                                   std::chrono::nanoseconds running) const;

 private:
  const RecordedDurations* recorded_;
  double recorded_left_ = 0;         // seconds, of the unfinished recorded cases
  std::size_t unrecorded_left_ = 0;  // unfinished cases without a record
  std::size_t timed_ = 0;            // finished cases with a time
  double work_done_ = 0;             // seconds, their times together
  std::size_t finished_ = 0;
  std::size_t total_;
};

}  // namespace kiv::harness::detail
