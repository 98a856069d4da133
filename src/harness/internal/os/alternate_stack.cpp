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
