// The N slowest cases of a run for --slowest: kept as results arrive, in
// time logarithmic in N each, and written at the end of the summary.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "kiv/harness/test_case.h"
#include "report/case_result.h"
#include "report/output.h"

namespace kiv::harness::detail {

class SlowestCases {
 public:
  explicit SlowestCases(std::size_t count) : count_(count) {}

  // A case without a time (one that did not run) is not among them.
  void note(const TestCase& test, const CaseResult& result);

  // "slowest N tests:" and a line for each, the slowest first, times with
  // three decimals; nothing when N is 0.
  void write(Output& out) const;

 private:
  struct Timed {
    std::chrono::nanoseconds time;
    std::size_t order;  // of its result: the earlier first among equal times
    const TestCase* test;
  };
  // "a is slower than b"
  static bool slower(const Timed& a, const Timed& b) {
    return a.time > b.time || (a.time == b.time && a.order < b.order);
  }

  std::size_t count_;
  std::size_t noted_ = 0;
  std::vector<Timed> heap_;  // the fastest of them on top
};

}  // namespace kiv::harness::detail
