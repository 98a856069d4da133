#include "kiv/harness/outcome.h"

#include <string>

namespace kiv::harness {

Outcome Outcome::failure(std::string_view message) {
  Outcome made;
  made.message_ = new std::string(message);
  return made;
}

Outcome::Outcome(const Outcome& other)
    : message_(other.message_ == nullptr ? nullptr : new std::string(*other.message_)) {}

Outcome& Outcome::operator=(const Outcome& other) {
  if (this != &other) *this = Outcome(other);
  return *this;
}

Outcome& Outcome::operator=(Outcome&& other) noexcept {
  if (this != &other) {
    delete message_;
    message_ = other.message_;
    other.message_ = nullptr;
  }
  return *this;
}

Outcome::~Outcome() {
  delete message_;
}

const std::string& Outcome::message() const noexcept {
  static const std::string none;
  return message_ == nullptr ? none : *message_;
}

Outcome outcome_of_status(int status) {
  if (status == 0) return Outcome::success();
  return Outcome::failure("the test returned a termination value with a non-zero status code (" +
                          std::to_string(status) + ") which indicates a failure");
}

}  // namespace kiv::harness
