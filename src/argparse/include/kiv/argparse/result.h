// Result<T>: a value or a ParseError, never both. Reading the alternative a
// result does not hold stops the program (a programming defect).
#pragma once

#include <cstddef>
#include <utility>
#include <variant>

#include "kiv/argparse/detail/result_defect.h"
#include "kiv/argparse/parse_error.h"

namespace kiv::argparse {

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}           // NOLINT
  Result(ParseError error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return *held_value(); }
  const T& value() const& { return *held_value(); }
  T&& value() && { return std::move(*held_value()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  ParseError& error() & { return *held_error(); }
  const ParseError& error() const& { return *held_error(); }
  ParseError&& error() && { return std::move(*held_error()); }

 private:
  // The alternative a read asks for, checked: the other one stops the program.
  template <std::size_t Index, class Self>
  static auto* held(Self& self) {
    auto* alternative = std::get_if<Index>(&self.state_);
    if (alternative == nullptr)
      detail::result_defect(Index == 0 ? "value()" : "error()",
                            Index == 0 ? "a ParseError" : "a value");
    return alternative;
  }
  T* held_value() { return held<0>(*this); }
  const T* held_value() const { return held<0>(*this); }
  ParseError* held_error() { return held<1>(*this); }
  const ParseError* held_error() const { return held<1>(*this); }

  std::variant<T, ParseError> state_;
};

}  // namespace kiv::argparse
