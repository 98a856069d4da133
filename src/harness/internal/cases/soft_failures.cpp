/*
 * Stacks failure collections per thread: the newest SoftFailures receives what record is given,
 * and its destructor hands back to the one before, so they must end in reverse order.
 */
#include "cases/soft_failures.h"

#include <utility>

namespace harness {
namespace {

thread_local SoftFailures* collecting = nullptr;

}  // namespace

SoftFailures::SoftFailures() : outer_(collecting) {
  collecting = this;
}

SoftFailures::~SoftFailures() {
  collecting = outer_;
}

std::vector<Failure> SoftFailures::take() {
  return std::exchange(failures_, {});
}

bool SoftFailures::record(Failure failure) {
  if (collecting == nullptr) return false;
  collecting->failures_.push_back(std::move(failure));
  return true;
}

}  // namespace harness
