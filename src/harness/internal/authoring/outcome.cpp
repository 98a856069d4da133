/*
 * Represents success as an empty box and failure as a box holding a message. A failure with an
 * empty message is still a failure, although message() then returns the same text as for a
 * success.
 */
#include "kiv/harness/outcome.h"

#include <string>

namespace kiv::harness {

Outcome Outcome::success() {
  return Outcome{};
}

Outcome Outcome::failure(std::string_view message) {
  Outcome made;
  made.message_ = detail::CopiedBox<std::string>(new std::string(message));
  return made;
}

// Where std::string is complete, which copying and freeing it need.
Outcome::Outcome() = default;
Outcome::Outcome(const Outcome& other) = default;
Outcome::Outcome(Outcome&& other) noexcept = default;
Outcome& Outcome::operator=(const Outcome& other) = default;
Outcome& Outcome::operator=(Outcome&& other) noexcept = default;
Outcome::~Outcome() = default;

const std::string& Outcome::message() const noexcept {
  static const std::string none;
  return message_.get() == nullptr ? none : *message_.get();
}

// A status other than 0 is a failure, negative ones included; 3 puts "(3)" in the message.
Outcome outcome_of_status(int status) {
  if (status == 0) return Outcome::success();
  return Outcome::failure("the test returned a termination value with a non-zero status code (" +
                          std::to_string(status) + ") which indicates a failure");
}

}  // namespace kiv::harness
