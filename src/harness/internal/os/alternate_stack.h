// A stack of its own for the signal handlers of the thread that makes it,
// so that a case overflowing its stack still gets its crash reported. The
// stack the thread had before (the program's own, on its main thread) is
// put back when it goes.
#pragma once

#include <csignal>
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
  stack_t before_{};
};

}  // namespace kiv::harness::detail
