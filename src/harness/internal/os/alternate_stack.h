// A stack of its own for the signal handlers of the thread that makes it,
// so that a case overflowing its stack still gets its crash reported.
#pragma once

#include <memory>

namespace kiv::harness::detail {

class AlternateSignalStack {
 public:
  AlternateSignalStack();
  ~AlternateSignalStack();
  AlternateSignalStack(const AlternateSignalStack&) = delete;
  AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

 private:
  std::unique_ptr<char[]> memory_;
  bool installed_ = false;
};

}  // namespace kiv::harness::detail
