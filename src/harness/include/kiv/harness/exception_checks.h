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
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "kiv/harness/diagnostic.h"
#include "kiv/harness/failure.h"
#include "kiv/harness/source_location.h"

namespace kiv::harness {

namespace detail {

// The readable name of a type, such as "std::invalid_argument".
std::string type_name(const std::type_info& type);
// Inside a catch: the type of what is being handled, and its what() for a
// std::exception, e.g. `std::runtime_error: "no such perch"`.
std::string describe_current_exception();
std::string message_lacks_text(const std::type_info& type, std::string_view message,
                               std::string_view text);

template <class Expected, class Call>
std::optional<std::string> throws_problem(Call&& call, std::optional<std::string_view> text) {
  const std::string expected = "expected the call to throw " + type_name(typeid(Expected));
  try {
    std::forward<Call>(call)();
  } catch (const Expected& thrown) {
    if constexpr (std::is_base_of_v<std::exception, Expected>) {
      const std::string_view message = thrown.what();
      if (text && message.find(*text) == std::string_view::npos) {
        return message_lacks_text(typeid(thrown), message, *text);
      }
    }
    return std::nullopt;
  } catch (const Failure&) {
    throw;
  } catch (...) {
    return expected + ", but it threw " + describe_current_exception();
  }
  return expected + ", but it returned normally";
}

template <class Call>
std::optional<std::string> no_throw_problem(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const Failure&) {
    throw;
  } catch (...) {
    return "expected the call not to throw, but it threw " + describe_current_exception();
  }
  return std::nullopt;
}

inline void report_if(Severity severity, std::optional<std::string> problem, SourceLocation where) {
  if (problem) report_failure(severity, std::move(*problem), where);
}

}  // namespace detail

template <class Expected, class Call>
void require_throws(Call&& call, SourceLocation where = SourceLocation::current()) {
  detail::report_if(detail::Severity::stop,
                    detail::throws_problem<Expected>(std::forward<Call>(call), std::nullopt),
                    where);
}
template <class Expected, class Call>
void check_throws(Call&& call, SourceLocation where = SourceLocation::current()) {
  detail::report_if(detail::Severity::go_on,
                    detail::throws_problem<Expected>(std::forward<Call>(call), std::nullopt),
                    where);
}

template <class Expected, class Call>
requires std::is_base_of_v<std::exception, Expected>
void require_throws(Call&& call, std::string_view text,
                    SourceLocation where = SourceLocation::current()) {
  detail::report_if(detail::Severity::stop,
                    detail::throws_problem<Expected>(std::forward<Call>(call), text), where);
}
template <class Expected, class Call>
requires std::is_base_of_v<std::exception, Expected>
void check_throws(Call&& call, std::string_view text,
                  SourceLocation where = SourceLocation::current()) {
  detail::report_if(detail::Severity::go_on,
                    detail::throws_problem<Expected>(std::forward<Call>(call), text), where);
}

template <class Call>
void require_no_throw(Call&& call, SourceLocation where = SourceLocation::current()) {
  detail::report_if(detail::Severity::stop, detail::no_throw_problem(std::forward<Call>(call)),
                    where);
}
template <class Call>
void check_no_throw(Call&& call, SourceLocation where = SourceLocation::current()) {
  detail::report_if(detail::Severity::go_on, detail::no_throw_problem(std::forward<Call>(call)),
                    where);
}

}  // namespace kiv::harness
