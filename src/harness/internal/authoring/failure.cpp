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

Failure::Failure(const Failure& other)
    : texts_(other.texts_ == nullptr ? nullptr : new Texts(*other.texts_)), where_(other.where_) {}

Failure& Failure::operator=(const Failure& other) {
  if (this != &other) *this = Failure(other);
  return *this;
}

Failure& Failure::operator=(Failure&& other) noexcept {
  if (this != &other) {
    delete texts_;
    texts_ = other.texts_;
    where_ = other.where_;
    other.texts_ = nullptr;
  }
  return *this;
}

Failure::~Failure() {
  delete texts_;
}

const std::string& Failure::message() const noexcept {
  static const std::string none;
  return texts_ == nullptr ? none : texts_->message;
}

const std::string& Failure::context() const noexcept {
  static const std::string none;
  return texts_ == nullptr ? none : texts_->context;
}

}  // namespace kiv::harness
