#include "os/alternate_stack.h"

#include <csignal>
#include <cstddef>

namespace kiv::harness::detail {

AlternateSignalStack::AlternateSignalStack() {
  constexpr std::size_t size = 64 * 1024;
  // Left unwritten: its pages are only taken if a signal arrives.
  memory_ = std::make_unique_for_overwrite<char[]>(size);
  stack_t stack{};
  stack.ss_sp = memory_.get();
  stack.ss_size = size;
  installed_ = sigaltstack(&stack, nullptr) == 0;
}

AlternateSignalStack::~AlternateSignalStack() {
  if (!installed_) return;
  stack_t stack{};
  stack.ss_flags = SS_DISABLE;
  sigaltstack(&stack, nullptr);
}

}  // namespace kiv::harness::detail
