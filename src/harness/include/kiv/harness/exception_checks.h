// Checks on what a call throws, in the stopping and the continuing (check_)
// form; see checks.h.
//
//   kiv::harness::require_throws<std::invalid_argument>([&] { parse("x"); });
//   kiv::harness::require_throws<std::invalid_argument>([&] { parse("x"); }, "not a number");
//   kiv::harness::require_no_throw([&] { parse("1"); });
//
// The first passes when the call throws E or a type derived from it; given
// a text, E's what() must also contain it (E is then a std::exception).
// When the call throws something else, the report shows its type and, for
// a std::exception, its message. A failed check inside the call is not an
// exception of the call: it fails the case as it would anywhere else.
#pragma once

#include <exception>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "kiv/harness/failure.h"
#include "kiv/harness/source_location.h"

namespace kiv::harness {

namespace detail {

// The readable name of a type, such as "std::invalid_argument".
std::string type_name(const std::type_info& type);
// Inside a catch: the type of what is being handled, and its what() for a
// std::exception, e.g. `std::runtime_error: "no such perch"`.
std::string describe_current_exception();

// The call as the library calls it: with the value category it was given.
using ErasedCall = void (*)(void* call);
template <class Call>
void call_erased(void* call) {
  auto& callable = *static_cast<std::remove_reference_t<Call>*>(call);
  static_cast<Call&&>(callable)();
}
template <class Call>
void* erased_call(Call& call) {
  return const_cast<void*>(static_cast<const void*>(&call));
}

// What the library's catch is handling, as the check's type sees it: an
// Expected or not; for a std::exception Expected, its type and what().
struct Caught {
  bool expected = false;
  const std::type_info* type = nullptr;
  const char* what = nullptr;
};
using CaughtProbe = Caught (*)();
template <class Expected>
Caught probe_caught() {
  try {
    throw;
  } catch (const Expected& thrown) {
    if constexpr (std::is_base_of_v<std::exception, Expected>) {
      return {true, &typeid(thrown), thrown.what()};
    } else {
      return {true, nullptr, nullptr};
    }
  } catch (...) {
    return {};
  }
}

// Runs the call and reports what it did when that was not what was
// expected: no Expected thrown, or one whose what() lacks `text`. A failed
// check inside the call (a Failure) passes through.
void throws_check(Severity severity, ErasedCall call, void* callable,
                  const std::type_info& expected, CaughtProbe probe,
                  std::optional<std::string_view> text, SourceLocation where);
void no_throw_check(Severity severity, ErasedCall call, void* callable, SourceLocation where);

}  // namespace detail

template <class Expected, class Call>
void require_throws(Call&& call, SourceLocation where = SourceLocation::current()) {
  detail::throws_check(detail::Severity::stop, &detail::call_erased<Call>,
                       detail::erased_call(call), typeid(Expected), &detail::probe_caught<Expected>,
                       std::nullopt, where);
}
template <class Expected, class Call>
void check_throws(Call&& call, SourceLocation where = SourceLocation::current()) {
  detail::throws_check(detail::Severity::go_on, &detail::call_erased<Call>,
                       detail::erased_call(call), typeid(Expected), &detail::probe_caught<Expected>,
                       std::nullopt, where);
}

template <class Expected, class Call>
requires std::is_base_of_v<std::exception, Expected>
void require_throws(Call&& call, std::string_view text,
                    SourceLocation where = SourceLocation::current()) {
  detail::throws_check(detail::Severity::stop, &detail::call_erased<Call>,
                       detail::erased_call(call), typeid(Expected), &detail::probe_caught<Expected>,
                       text, where);
}
template <class Expected, class Call>
requires std::is_base_of_v<std::exception, Expected>
void check_throws(Call&& call, std::string_view text,
                  SourceLocation where = SourceLocation::current()) {
  detail::throws_check(detail::Severity::go_on, &detail::call_erased<Call>,
                       detail::erased_call(call), typeid(Expected), &detail::probe_caught<Expected>,
                       text, where);
}

template <class Call>
void require_no_throw(Call&& call, SourceLocation where = SourceLocation::current()) {
  detail::no_throw_check(detail::Severity::stop, &detail::call_erased<Call>,
                         detail::erased_call(call), where);
}
template <class Call>
void check_no_throw(Call&& call, SourceLocation where = SourceLocation::current()) {
  detail::no_throw_check(detail::Severity::go_on, &detail::call_erased<Call>,
                         detail::erased_call(call), where);
}

}  // namespace kiv::harness
