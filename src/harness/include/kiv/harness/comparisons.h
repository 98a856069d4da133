// Comparisons, approximate comparison of floating-point values and text
// checks, each in its stopping form and its continuing (check_) form; see
// checks.h. Every failure shows both values through append_diagnostic:
//
//   kiv::harness::require_eq(parsed.count, 3);        values differ / actual / expected
//   kiv::harness::require_lt(elapsed_ms, 100);        expected actual < other
//   kiv::harness::require_near(mean, 0.5, kiv::harness::absolute_tolerance(1e-9));
//   kiv::harness::check_contains(message, "--count");
//
// Integers compare by value whatever their signedness.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "kiv/harness/diagnostic.h"
#include "kiv/harness/failure.h"
#include "kiv/harness/source_location.h"

namespace kiv::harness {

namespace detail {

// C strings compare as texts, not as pointers; so do a C string and a
// std::string. A null pointer is no text: it compares as a pointer.
template <class T>
constexpr bool is_c_string =
    std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;

template <class A, class B>
constexpr bool compares_as_text = (is_c_string<A> || is_c_string<B>)&&std::is_convertible_v<
    const A&, std::string_view>&& std::is_convertible_v<const B&, std::string_view>;

template <class T>
bool is_null_text(const T& value) {
  if constexpr (std::is_pointer_v<T>) {  // an array is never null
    return value == nullptr;
  } else {
    return false;
  }
}

template <class A, class B>
bool equal(const A& a, const B& b) {
  // Integers without the sign-compare warning a plain == gives for (u64, 480).
  if constexpr (DiagnosticInteger<A> && DiagnosticInteger<B>) {
    return std::cmp_equal(a, b);
  } else if constexpr (compares_as_text<A, B>) {
    if (is_null_text(a) || is_null_text(b)) return is_null_text(a) && is_null_text(b);
    return std::string_view(a) == std::string_view(b);
  } else {
    return a == b;
  }
}

template <class A, class B>
bool less(const A& a, const B& b) {
  if constexpr (DiagnosticInteger<A> && DiagnosticInteger<B>) {
    return std::cmp_less(a, b);
  } else if constexpr (compares_as_text<A, B>) {
    // No order with a null pointer: never less.
    if (is_null_text(a) || is_null_text(b)) return false;
    return std::string_view(a) < std::string_view(b);
  } else {
    return a < b;
  }
}

// "values differ", then actual and expected on lines of their own.
std::string equality_message(const std::string& actual, const std::string& expected);
// "expected actual OP other", then both values.
std::string comparison_message(std::string_view operation, const std::string& actual,
                               const std::string& other);

template <class A, class B>
void compare(Severity severity, bool holds, std::string_view operation, const A& actual,
             const B& other, SourceLocation where) {
  if (holds) return;
  report_failure(severity, comparison_message(operation, diagnostic(actual), diagnostic(other)),
                 where);
}

}  // namespace detail

// Actual value first, expected value second.
template <class Actual, class Expected>
void require_eq(const Actual& actual, const Expected& expected,
                SourceLocation where = SourceLocation::current()) {
  if (detail::equal(actual, expected)) return;
  detail::report_failure(detail::Severity::stop,
                         detail::equality_message(diagnostic(actual), diagnostic(expected)), where);
}
template <class Actual, class Expected>
void check_eq(const Actual& actual, const Expected& expected,
              SourceLocation where = SourceLocation::current()) {
  if (detail::equal(actual, expected)) return;
  detail::report_failure(detail::Severity::go_on,
                         detail::equality_message(diagnostic(actual), diagnostic(expected)), where);
}

// The ordering checks: actual first, the value it is compared with second.
#define KIV_DEFINE_COMPARISON(NAME, OPERATION, HOLDS)                                 \
  template <class A, class B>                                                         \
  void require_##NAME(const A& actual, const B& other,                                \
                      SourceLocation where = SourceLocation::current()) {             \
    detail::compare(detail::Severity::stop, HOLDS, OPERATION, actual, other, where);  \
  }                                                                                   \
  template <class A, class B>                                                         \
  void check_##NAME(const A& actual, const B& other,                                  \
                    SourceLocation where = SourceLocation::current()) {               \
    detail::compare(detail::Severity::go_on, HOLDS, OPERATION, actual, other, where); \
  }

KIV_DEFINE_COMPARISON(ne, "!=", !detail::equal(actual, other))
KIV_DEFINE_COMPARISON(lt, "<", detail::less(actual, other))
KIV_DEFINE_COMPARISON(le, "<=", !detail::less(other, actual))
KIV_DEFINE_COMPARISON(gt, ">", detail::less(other, actual))
KIV_DEFINE_COMPARISON(ge, ">=", !detail::less(actual, other))
#undef KIV_DEFINE_COMPARISON

// How far apart two floating-point values may be: an absolute difference,
// or a fraction of the larger magnitude of the two.
struct Tolerance {
  enum class Kind : bool { absolute, relative };
  Kind kind = Kind::absolute;
  double amount = 0;
};
constexpr Tolerance absolute_tolerance(double amount) {
  return {Tolerance::Kind::absolute, amount};
}
constexpr Tolerance relative_tolerance(double fraction) {
  return {Tolerance::Kind::relative, fraction};
}

namespace detail {
void near(Severity severity, double actual, double expected, Tolerance tolerance,
          SourceLocation where);
}  // namespace detail

// Equal values (also equal infinities) always pass; NaN never does, nor does
// a tolerance that is negative or NaN.
inline void require_near(double actual, double expected, Tolerance tolerance,
                         SourceLocation where = SourceLocation::current()) {
  detail::near(detail::Severity::stop, actual, expected, tolerance, where);
}
inline void check_near(double actual, double expected, Tolerance tolerance,
                       SourceLocation where = SourceLocation::current()) {
  detail::near(detail::Severity::go_on, actual, expected, tolerance, where);
}

namespace detail {
enum class TextRelation : std::uint8_t { contains, starts_with, ends_with };
void text_relation(Severity severity, TextRelation relation, std::string_view text,
                   std::string_view part, SourceLocation where);
}  // namespace detail

// The text holds `part` somewhere, at its start or at its end.
inline void require_contains(std::string_view text, std::string_view part,
                             SourceLocation where = SourceLocation::current()) {
  detail::text_relation(detail::Severity::stop, detail::TextRelation::contains, text, part, where);
}
inline void check_contains(std::string_view text, std::string_view part,
                           SourceLocation where = SourceLocation::current()) {
  detail::text_relation(detail::Severity::go_on, detail::TextRelation::contains, text, part, where);
}
inline void require_starts_with(std::string_view text, std::string_view prefix,
                                SourceLocation where = SourceLocation::current()) {
  detail::text_relation(detail::Severity::stop, detail::TextRelation::starts_with, text, prefix,
                        where);
}
inline void check_starts_with(std::string_view text, std::string_view prefix,
                              SourceLocation where = SourceLocation::current()) {
  detail::text_relation(detail::Severity::go_on, detail::TextRelation::starts_with, text, prefix,
                        where);
}
inline void require_ends_with(std::string_view text, std::string_view suffix,
                              SourceLocation where = SourceLocation::current()) {
  detail::text_relation(detail::Severity::stop, detail::TextRelation::ends_with, text, suffix,
                        where);
}
inline void check_ends_with(std::string_view text, std::string_view suffix,
                            SourceLocation where = SourceLocation::current()) {
  detail::text_relation(detail::Severity::go_on, detail::TextRelation::ends_with, text, suffix,
                        where);
}

}  // namespace kiv::harness
