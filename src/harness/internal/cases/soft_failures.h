// Where continuing checks record their failures: the case running on this
// thread collects them while a SoftFailures lives.
#pragma once

#include <vector>

#include "kiv/harness/checks.h"

namespace harness {

class SoftFailures {
 public:
  SoftFailures();
  ~SoftFailures();
  SoftFailures(const SoftFailures&) = delete;
  SoftFailures& operator=(const SoftFailures&) = delete;

  // The failures recorded so far, in order; the list starts again empty.
  std::vector<Failure> take();

  // Records on this thread's innermost collection; false when there is none.
  static bool record(Failure failure);

 private:
  std::vector<Failure> failures_;
  SoftFailures* outer_;
};

}  // namespace harness
