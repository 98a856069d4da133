/*
 * Keeps a failure's message together with the context report taken when the Failure is
 * constructed, so the report describes that moment and not the one when it is read.
 */
#include "kiv/harness/failure.h"

#include <string>
#include <utility>

#include "kiv/harness/context.h"

namespace kiv::harness {

struct Failure::Texts {
  std::string message;
  std::string context;
};

Failure::Failure(std::string message, SourceLocation where)
    : texts_(new Texts{std::move(message), Context::current_report()}), where_(where) {}

// Where Texts is complete, which copying and freeing it need.
Failure::Failure(const Failure& other) = default;
Failure::Failure(Failure&& other) noexcept = default;
Failure& Failure::operator=(const Failure& other) = default;
Failure& Failure::operator=(Failure&& other) noexcept = default;
Failure::~Failure() = default;

const std::string& Failure::message() const noexcept {
  // A static string gives the returned reference something that outlives the call when there are
  // no texts.
  static const std::string none;
  return texts_.get() == nullptr ? none : texts_.get()->message;
}

const std::string& Failure::context() const noexcept {
  static const std::string none;
  return texts_.get() == nullptr ? none : texts_.get()->context;
}

}  // namespace kiv::harness
