// The case that the calling thread is running, and how many calls it has
// run in a child so far in this run of it. A fresh process of the test
// program runs the case again and finds the call it was started for by
// that count.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "authoring/section_walk.h"

#include "kiv/harness/test_case.h"

namespace kiv::harness::detail {

class RunningCase {
 public:
  // Made around one run of `test` on the calling thread; runs nest.
  explicit RunningCase(const TestCase& test);
  ~RunningCase();
  RunningCase(const RunningCase&) = delete;
  RunningCase& operator=(const RunningCase&) = delete;

  // The case this thread runs; nullptr outside any case.
  static const TestCase* current();

  // A call in a child: the case that makes it, its number among the
  // case's calls in a child on this pass of its body, from 1, and the
  // sections the pass has entered so far, which a fresh process follows.
  struct ChildCall {
    const TestCase* test;
    std::uint32_t number;
    std::vector<SectionStep> sections;
  };
  // Counts one more call of the running case; nothing outside any case.
  static std::optional<ChildCall> count_child_call();

  // A new pass of the body (section_walk.h) counts its calls from 1 again.
  void start_pass() { child_calls_ = 0; }

 private:
  const TestCase& test_;
  std::uint32_t child_calls_ = 0;
  RunningCase* outer_;
};

}  // namespace kiv::harness::detail
