/*
 * Keeps the N slowest results in a bounded heap as they arrive, and sorts them only when they are
 * written.
 */
#include "report/slowest_cases.h"

#include <algorithm>
#include <string>

#include "config/time_thresholds.h"

namespace kiv::harness::detail {

void SlowestCases::note(const TestCase& test, const CaseResult& result) {
  // Counted before the early return, so `order` follows the arrival of all results, timed or not.
  const std::size_t order = noted_++;
  if (count_ == 0 || !result.time) return;
  const Timed timed{*result.time, order, &test};
  if (heap_.size() < count_) {
    heap_.push_back(timed);
    // With `slower` as the ordering the fastest kept case is in front: for N = 2 and times 5, 3,
    // 4, the 4 replaces the 3.
    std::push_heap(heap_.begin(), heap_.end(), &slower);
  } else if (slower(timed, heap_.front())) {
    std::pop_heap(heap_.begin(), heap_.end(), &slower);
    heap_.back() = timed;
    std::push_heap(heap_.begin(), heap_.end(), &slower);
  }
}

void SlowestCases::write(Output& out) const {
  if (count_ == 0) return;
  std::vector<Timed> sorted = heap_;
  std::sort(sorted.begin(), sorted.end(), &slower);
  out.text("slowest " + std::to_string(sorted.size()) +
           (sorted.size() == 1 ? " test:\n" : " tests:\n"));
  for (const Timed& timed : sorted) {
    out.text("    " + format_seconds(timed.time) + "  ");
    out.escaped(timed.test->name);
    out.text("\n");
  }
  out.text("\n");
}

}  // namespace kiv::harness::detail
