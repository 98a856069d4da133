// Typed cases: one body, one case per type.
//
//   const kiv::harness::Registered sums = kiv::harness::typed_test<int, double, std::string>(
//       "sums", []<class T> { kiv::harness::require_eq(T{} + T{}, T{}); });
//
// makes the cases sums<int>, sums<double> and sums<std::__cxx11::basic_string<char>> (the
// type as the compiler spells it, with no space beside punctuation), each of which runs,
// lists, filters and fails on its own. With a fixture template first, each case gets a
// fresh Fixture<T>, whose suite hooks, if any, are each type's own:
//
//   template <class T> struct Stack { std::vector<T> items; };
//   kiv::harness::typed_test<Stack, int, double>("push", []<class T>(Stack<T>& stack) { ... });
//
// The settings of kiv::harness::test (mark_ignored, expect_failure, ...) apply to every
// type. Included on its own, so that files without typed cases do not compile it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <type_traits>

#include "kiv/harness/registration.h"

namespace kiv::harness {

namespace detail {

// The compiler's own spelling of T, from the function's signature: g++ writes
// "[with T = int]", clang "[T = int]".
template <class T>
constexpr const char* signature_naming() {
  return __PRETTY_FUNCTION__;
}

std::string readable_type_name(std::string_view signature);

template <class T>
std::string type_name() {
  return readable_type_name(signature_naming<T>());
}

struct TypedRow {
  std::string name;
  CaseFunction function = nullptr;
  const SuiteHooks* suite = nullptr;  // Fixture<T>'s, if it has any
};

inline Outcome invoke_typed_row(const void* row) {
  return static_cast<const TypedRow*>(row)->function();
}

template <class Body, class T, class... Args>
Outcome typed_outcome(Args&... args) {
  using Result = std::remove_cvref_t<decltype(Body{}.template operator()<T>(args...))>;
  check_body_result<Result>();
  if constexpr (std::is_void_v<Result>) {
    Body{}.template operator()<T>(args...);
    return Outcome::success();
  } else if constexpr (std::is_same_v<Result, Outcome>) {
    return Body{}.template operator()<T>(args...);
  } else {
    return outcome_of_status(Body{}.template operator()<T>(args...));
  }
}

template <class Body, class T>
Outcome invoke_typed() {
  return typed_outcome<Body, T>();
}

template <class Body, template <class> class Fixture, class T>
Outcome invoke_typed_fixture() {
  Fixture<T> fixture;
  return typed_outcome<Body, T>(fixture);
}

// One row per type, made once and kept for the run.
template <class Body, class Tag, CaseFunction... functions>
const std::array<TypedRow, sizeof...(functions)>& typed_rows(
    const std::array<std::string, sizeof...(functions)>& names,
    const std::array<const SuiteHooks*, sizeof...(functions)>& suites = {}) {
  static const std::array<TypedRow, sizeof...(functions)> rows = [&] {
    std::array<TypedRow, sizeof...(functions)> made;
    std::size_t i = 0;
    ((made[i] = TypedRow{"<" + names[i] + ">", functions, suites[i]}, ++i), ...);
    return made;
  }();
  return rows;
}

template <class Rows>
void list_typed_rows(const void* rows, RowSink& sink) {
  for (const TypedRow& row : *static_cast<const Rows*>(rows)) sink.add(row.name, &row, row.suite);
}

template <class Rows>
TableCases typed_cases(CaseName name, const Rows& rows) {
  TableCases made;
  made.shared = named_case(name);
  made.shared.row_function = &invoke_typed_row;
  made.rows = &rows;
  made.list_rows = &list_typed_rows<Rows>;
  made.row_separator = "";
  return made;
}

struct NoFixture;

}  // namespace detail

template <class... Types, class Body>
requires(sizeof...(Types) > 0) &&
    std::is_empty_v<Body>&& std::is_default_constructible_v<Body> TableCases
    typed_test(CaseName name, Body /*body*/) {
  const auto& rows =
      detail::typed_rows<Body, detail::NoFixture, &detail::invoke_typed<Body, Types>...>(
          {detail::type_name<Types>()...});
  return detail::typed_cases(name, rows);
}

template <template <class> class Fixture, class... Types, class Body>
requires(sizeof...(Types) > 0) &&
    std::is_empty_v<Body>&& std::is_default_constructible_v<Body> TableCases
    typed_test(CaseName name, Body /*body*/) {
  const auto& rows = detail::typed_rows<Body, detail::NoFixture,
                                        &detail::invoke_typed_fixture<Body, Fixture, Types>...>(
      {detail::type_name<Types>()...}, {detail::suite_hooks<Fixture<Types>>()...});
  return detail::typed_cases(name, rows);
}

}  // namespace kiv::harness
