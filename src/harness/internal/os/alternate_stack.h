// A stack of its own for the signal handlers of the thread that makes it,
// so that a case overflowing its stack still gets its crash reported. The
// stack the thread had before (the program's own, on its main thread) is
// put back when it goes.
#pragma once

#include <csignal>
#include <cstddef>
#include <memory>
#include <span>

namespace kiv::harness::detail {

class AlternateSignalStack {
 public:
  static constexpr std::size_t size = 64 * 1024;

  // On memory of its own, unless the thread has an alternate stack
  // already, which it then keeps.
  AlternateSignalStack();
  // On memory the caller keeps (at least `size` bytes, for as long).
  explicit AlternateSignalStack(std::span<char> memory);
  ~AlternateSignalStack();
  AlternateSignalStack(const AlternateSignalStack&) = delete;
  AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

 private:
  void install(char* memory);

  std::unique_ptr<char[]> memory_;
  bool installed_ = false;
  stack_t before_{};
};

}  // namespace kiv::harness::detail
