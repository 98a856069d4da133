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
//
// The macro forms show the check as written, then the same value lines:
//
//   KIV_CHECK_EQ(parse(text), 7);      check failed: parse(text) == 7
//                                        actual: 8
//                                      expected: 7
//   KIV_REQUIRE_LT(elapsed_ms, 100);   check failed: elapsed_ms < 100
//                                        actual: 130
//                                         other: 100
//   KIV_CHECK_NEAR(mean, 0.5, kiv::harness::absolute_tolerance(1e-9));
//       check failed: mean is within the absolute tolerance 1e-09 of 0.5, then
//       actual, expected and difference as require_near shows them
//
// They are KIV_REQUIRE_ and KIV_CHECK_ EQ, NE, LT, LE, GT, GE and NEAR. Each
// calls the code the function forms use, so they compare alike; each
// evaluates every argument once, reports where the macro is used and never
// returns from the enclosing function. A comma inside parentheses stays in its argument, but
// one outside them (a template argument list, a braced list) splits it:
// write such an argument in parentheses,
// KIV_CHECK_EQ((std::pair<int, int>{1, 2}), pair).
//
// The text checks have no macro form, as the texts show themselves in the
// report; nor have the exception checks (exception_checks.h), whose report
// names the types, and whose type argument could not be put in parentheses
// if it held a comma.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "kiv/harness/diagnostic.h"
#include "kiv/harness/failure.h"
#include "kiv/harness/source_location.h"

namespace kiv::harness {

namespace detail {

// The character type a value compares as a text in; void for a value that
// is no text (nor for an array or pointer of anything but characters).
template <class T>
struct TextUnitOf {
  using type = void;
};
template <class T>
requires requires {
  typename printing::TextUnit<T>::type;
}
struct TextUnitOf<T> {
  using type = typename printing::TextUnit<T>::type;
};
template <class T>
using text_unit = typename TextUnitOf<std::decay_t<T>>::type;

// C strings (pointers to characters of any type, and the arrays that decay
// to them) compare as texts, not as pointers; so do a C string and another
// text of its character type (a std::string). A null pointer is a null
// text: equal to another null text only, and less than every text, so a
// null C string compares with nullptr, and a std::string with nullptr,
// without reading through it.
template <class T>
constexpr bool is_c_string = std::is_pointer_v<std::decay_t<T>> && !std::is_void_v<text_unit<T>>;
template <class T>
constexpr bool is_text = !std::is_null_pointer_v<T> && !std::is_void_v<text_unit<T>>;

template <class A, class B>
consteval bool text_comparison() {
  if constexpr (is_c_string<A> || is_c_string<B>) {
    using Unit = text_unit<std::conditional_t<is_c_string<A>, A, B>>;
    return (std::is_null_pointer_v<A> || std::is_same_v<text_unit<A>, Unit>)&&(
        std::is_null_pointer_v<B> || std::is_same_v<text_unit<B>, Unit>);
  } else if constexpr (std::is_null_pointer_v<A>) {
    return is_text<B>;
  } else if constexpr (std::is_null_pointer_v<B>) {
    return is_text<A>;
  } else {
    return false;
  }
}
template <class A, class B>
constexpr bool compares_as_text = text_comparison<A, B>();

template <class T>
bool is_null_text(const T& value) {
  if constexpr (std::is_null_pointer_v<T>) {
    return true;
  } else if constexpr (std::is_pointer_v<T>) {  // an array is never null
    return value == nullptr;
  } else {
    return false;
  }
}

// A text that is not null, as a view of its characters.
template <class Unit, class T>
std::basic_string_view<Unit> text_view(const T& value) {
  if constexpr (std::is_null_pointer_v<T>) {
    return {};
  } else {
    return std::basic_string_view<Unit>(value);
  }
}

template <class A, class B>
using comparison_unit = text_unit<std::conditional_t<is_text<A>, A, B>>;

template <class A, class B>
bool equal(const A& a, const B& b) {
  // Integers without the sign-compare warning a plain == gives for (u64, 480).
  if constexpr (DiagnosticInteger<A> && DiagnosticInteger<B>) {
    return std::cmp_equal(a, b);
  } else if constexpr (compares_as_text<A, B>) {
    if (is_null_text(a) || is_null_text(b)) return is_null_text(a) && is_null_text(b);
    using Unit = comparison_unit<A, B>;
    return text_view<Unit>(a) == text_view<Unit>(b);
  } else {
    return a == b;
  }
}

template <class A, class B>
bool less(const A& a, const B& b) {
  if constexpr (DiagnosticInteger<A> && DiagnosticInteger<B>) {
    return std::cmp_less(a, b);
  } else if constexpr (compares_as_text<A, B>) {
    // A null text comes before every other text.
    if (is_null_text(a) || is_null_text(b)) return is_null_text(a) && !is_null_text(b);
    using Unit = comparison_unit<A, B>;
    return text_view<Unit>(a) < text_view<Unit>(b);
  } else {
    return a < b;
  }
}

// The two compared arguments as a macro form writes them.
struct Written {
  std::string_view actual;
  std::string_view other;
};

// "check failed: " and the condition as written: the first line of the
// report of every macro form, KIV_CHECK and KIV_REQUIRE too.
std::string check_failed(std::string_view condition);

// Reports a failed comparison: its first line, then both values on lines
// of their own, which the library shows. The first line is what a
// function form expected ("values differ", "expected actual < other") or,
// given the arguments as written, the comparison that failed ("check
// failed: parse(text) == 7").
void failed_equality(Severity severity, std::string_view operation, printing::Shown actual,
                     printing::Shown expected, const std::optional<Written>& written,
                     SourceLocation where);
void failed_comparison(Severity severity, std::string_view operation, printing::Shown actual,
                       printing::Shown other, const std::optional<Written>& written,
                       SourceLocation where);

}  // namespace detail

// Each comparison in three forms: require_NAME, check_NAME, and
// detail::compare_NAME, which the macro forms call with the arguments as
// written. Actual value first, expected value (or the value it is compared
// with) second.
#define KIV_DEFINE_COMPARISON(NAME, OPERATION, HOLDS, FAILED)                                     \
  namespace detail {                                                                              \
  template <class A, class B>                                                                     \
  void compare_##NAME(Severity severity, const A& actual, const B& other,                         \
                      const std::optional<Written>& written,                                      \
                      SourceLocation where = SourceLocation::current()) {                         \
    if (HOLDS) return;                                                                            \
    FAILED(severity, OPERATION, printing::shown(actual), printing::shown(other), written, where); \
  }                                                                                               \
  }                                                                                               \
  template <class A, class B>                                                                     \
  void require_##NAME(const A& actual, const B& other,                                            \
                      SourceLocation where = SourceLocation::current()) {                         \
    detail::compare_##NAME(detail::Severity::stop, actual, other, std::nullopt, where);           \
  }                                                                                               \
  template <class A, class B>                                                                     \
  void check_##NAME(const A& actual, const B& other,                                              \
                    SourceLocation where = SourceLocation::current()) {                           \
    detail::compare_##NAME(detail::Severity::go_on, actual, other, std::nullopt, where);          \
  }

KIV_DEFINE_COMPARISON(eq, "==", detail::equal(actual, other), detail::failed_equality)
KIV_DEFINE_COMPARISON(ne, "!=", !detail::equal(actual, other), detail::failed_comparison)
KIV_DEFINE_COMPARISON(lt, "<", detail::less(actual, other), detail::failed_comparison)
KIV_DEFINE_COMPARISON(le, "<=", !detail::less(other, actual), detail::failed_comparison)
KIV_DEFINE_COMPARISON(gt, ">", detail::less(other, actual), detail::failed_comparison)
KIV_DEFINE_COMPARISON(ge, ">=", !detail::less(actual, other), detail::failed_comparison)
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
          const std::optional<Written>& written, SourceLocation where = SourceLocation::current());
}  // namespace detail

// Equal values (also equal infinities) always pass; NaN never does, nor does
// a tolerance that is negative or NaN.
inline void require_near(double actual, double expected, Tolerance tolerance,
                         SourceLocation where = SourceLocation::current()) {
  detail::near(detail::Severity::stop, actual, expected, tolerance, std::nullopt, where);
}
inline void check_near(double actual, double expected, Tolerance tolerance,
                       SourceLocation where = SourceLocation::current()) {
  detail::near(detail::Severity::go_on, actual, expected, tolerance, std::nullopt, where);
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

// The macro forms (see the top of this file). Each argument is stringised
// here, before any macro in it is expanded, so the report shows it as
// written.
#define KIV_HARNESS_COMPARE_AS_WRITTEN(NAME, SEVERITY, actual, other, actual_text, other_text) \
  ::kiv::harness::detail::compare_##NAME(::kiv::harness::detail::Severity::SEVERITY, actual,   \
                                         other,                                                \
                                         ::kiv::harness::detail::Written{actual_text, other_text})
#define KIV_REQUIRE_EQ(actual, expected) \
  KIV_HARNESS_COMPARE_AS_WRITTEN(eq, stop, (actual), (expected), #actual, #expected)
#define KIV_CHECK_EQ(actual, expected) \
  KIV_HARNESS_COMPARE_AS_WRITTEN(eq, go_on, (actual), (expected), #actual, #expected)
#define KIV_REQUIRE_NE(actual, other) \
  KIV_HARNESS_COMPARE_AS_WRITTEN(ne, stop, (actual), (other), #actual, #other)
#define KIV_CHECK_NE(actual, other) \
  KIV_HARNESS_COMPARE_AS_WRITTEN(ne, go_on, (actual), (other), #actual, #other)
#define KIV_REQUIRE_LT(actual, other) \
  KIV_HARNESS_COMPARE_AS_WRITTEN(lt, stop, (actual), (other), #actual, #other)
#define KIV_CHECK_LT(actual, other) \
  KIV_HARNESS_COMPARE_AS_WRITTEN(lt, go_on, (actual), (other), #actual, #other)
#define KIV_REQUIRE_LE(actual, other) \
  KIV_HARNESS_COMPARE_AS_WRITTEN(le, stop, (actual), (other), #actual, #other)
#define KIV_CHECK_LE(actual, other) \
  KIV_HARNESS_COMPARE_AS_WRITTEN(le, go_on, (actual), (other), #actual, #other)
#define KIV_REQUIRE_GT(actual, other) \
  KIV_HARNESS_COMPARE_AS_WRITTEN(gt, stop, (actual), (other), #actual, #other)
#define KIV_CHECK_GT(actual, other) \
  KIV_HARNESS_COMPARE_AS_WRITTEN(gt, go_on, (actual), (other), #actual, #other)
#define KIV_REQUIRE_GE(actual, other) \
  KIV_HARNESS_COMPARE_AS_WRITTEN(ge, stop, (actual), (other), #actual, #other)
#define KIV_CHECK_GE(actual, other) \
  KIV_HARNESS_COMPARE_AS_WRITTEN(ge, go_on, (actual), (other), #actual, #other)

#define KIV_REQUIRE_NEAR(actual, expected, tolerance)                                        \
  ::kiv::harness::detail::near(::kiv::harness::detail::Severity::stop, (actual), (expected), \
                               (tolerance), ::kiv::harness::detail::Written{#actual, #expected})
#define KIV_CHECK_NEAR(actual, expected, tolerance)                                           \
  ::kiv::harness::detail::near(::kiv::harness::detail::Severity::go_on, (actual), (expected), \
                               (tolerance), ::kiv::harness::detail::Written{#actual, #expected})
