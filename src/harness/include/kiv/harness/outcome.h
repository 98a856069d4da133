// What a case function returns: success, or a failure with its message.
#pragma once

#include <string>
#include <utility>

namespace kiv::harness {

class Outcome {
 public:
  static Outcome success() { return Outcome{}; }
  static Outcome failure(std::string message) { return Outcome{std::move(message)}; }

  bool succeeded() const noexcept { return !failed_; }
  // Empty for a success.
  const std::string& message() const noexcept { return message_; }

 private:
  Outcome() = default;
  explicit Outcome(std::string message) : failed_(true), message_(std::move(message)) {}

  bool failed_ = false;
  std::string message_;
};

// The result check for a case body that returns an exit status: 0 is a
// success, anything else a failure naming the status.
Outcome outcome_of_status(int status);

}  // namespace kiv::harness
