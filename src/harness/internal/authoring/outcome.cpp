#include "kiv/harness/outcome.h"

namespace kiv::harness {

Outcome outcome_of_status(int status) {
  if (status == 0) return Outcome::success();
  return Outcome::failure("the test returned a termination value with a non-zero status code (" +
                          std::to_string(status) + ") which indicates a failure");
}

}  // namespace kiv::harness
