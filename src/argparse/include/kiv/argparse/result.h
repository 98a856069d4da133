// Result<T>: a value or a ParseError, never both.
#pragma once

#include <utility>
#include <variant>

#include "kiv/argparse/parse_error.h"

namespace kiv::argparse {

// Carries the outcome of a parse as one variant, with the value at index 0 and the error at index
// 1, so has_value() is only an index test. Check it before reading: value(), error() and the
// operators dereference what get_if returns, which is null when the other side is held, and that
// is undefined behavior, not an exception.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}           // NOLINT
  Result(ParseError error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return *std::get_if<0>(&state_); }
  const T& value() const& { return *std::get_if<0>(&state_); }
  T&& value() && { return std::move(*std::get_if<0>(&state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  ParseError& error() & { return *std::get_if<1>(&state_); }
  const ParseError& error() const& { return *std::get_if<1>(&state_); }
  ParseError&& error() && { return std::move(*std::get_if<1>(&state_)); }

 private:
  std::variant<T, ParseError> state_;
};

}  // namespace kiv::argparse
