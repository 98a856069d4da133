#include "os/alternate_stack.h"

namespace kiv::harness::detail {

AlternateSignalStack::AlternateSignalStack() {
  // A thread started during a thread-mode run has one already (see
  // thread_start.cpp).
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
  // Left unwritten: its pages are only taken if a signal arrives.
  memory_ = std::make_unique_for_overwrite<char[]>(size);
  install(memory_.get());
}

AlternateSignalStack::AlternateSignalStack(std::span<char> memory) {
  if (memory.size() >= size) install(memory.data());
}

void AlternateSignalStack::install(char* memory) {
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = size;
  installed_ = sigaltstack(&stack, &before_) == 0;
}

AlternateSignalStack::~AlternateSignalStack() {
  if (!installed_) return;
  if ((before_.ss_flags & SS_DISABLE) != 0) {
    before_ = {};
    before_.ss_flags = SS_DISABLE;
  }
  sigaltstack(&before_, nullptr);
}

}  // namespace kiv::harness::detail
