// What a case function returns: success, or a failure with its message.
//
// The message is kept by the library, so that this header, which every
// case instantiates, needs no <string>; message() is a std::string all the
// same, for a file that includes <string>.
#pragma once

#include <iosfwd>
#include <string_view>

#include "kiv/harness/detail/copied_box.h"

namespace kiv::harness {

class Outcome {
 public:
  static Outcome success();
  static Outcome failure(std::string_view message);

  Outcome(const Outcome& other);
  Outcome(Outcome&& other) noexcept;
  Outcome& operator=(const Outcome& other);
  Outcome& operator=(Outcome&& other) noexcept;
  ~Outcome();

  bool succeeded() const noexcept { return message_.get() == nullptr; }
  // Empty for a success.
  const std::string& message() const noexcept;

 private:
  Outcome();

  detail::CopiedBox<std::string> message_;  // empty for a success
};

// The result check for a case body that returns an exit status: 0 is a
// success, anything else a failure naming the status.
Outcome outcome_of_status(int status);

}  // namespace kiv::harness
