/*
 * Keeps the cases running on a thread as a chain: each object saves the previous head when made
 * and puts it back when destroyed, so objects on one thread must go in reverse order of their
 * making.
 */
#include "authoring/running_case.h"

namespace kiv::harness::detail {
namespace {

thread_local RunningCase* running = nullptr;

}  // namespace

RunningCase::RunningCase(const TestCase& test) : test_(test), outer_(running) {
  running = this;
}

RunningCase::~RunningCase() {
  running = outer_;
}

const TestCase* RunningCase::current() {
  return running != nullptr ? &running->test_ : nullptr;
}

std::optional<RunningCase::ChildCall> RunningCase::count_child_call() {
  if (running == nullptr) return std::nullopt;
  const SectionWalk* const walk = SectionWalk::current();
  return ChildCall{&running->test_, ++running->child_calls_,
                   walk != nullptr ? walk->pass_steps() : std::vector<SectionStep>{}};
}

}  // namespace kiv::harness::detail
