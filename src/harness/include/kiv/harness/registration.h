// Cases that register themselves, one declaration each, in any file of the
// program, and table cases: one case per row of a table.
//
//   const kiv::harness::Registered parse_send = kiv::harness::test("parse_send", [] { ... });
//
//   struct Reading { std::string_view name; std::string_view text; std::uint64_t value; };
//   const std::vector<Reading> readings{{"zero", "0", 0}, {"leading_zeros", "007", 7}};
//   const kiv::harness::Registered read_u64 = kiv::harness::table("read_u64", readings,
//       [](const Reading& row) { kiv::harness::require_eq(read(row.text), row.value); });
//
// The table makes the cases read_u64::zero and read_u64::leading_zeros;
// each runs, lists, filters and fails on its own. A row names itself by its
// `name` member (anything a std::string_view can be made from); the rows
// must outlive the run, as variables at namespace scope do. The settings of
// kiv::harness::test (mark_ignored, expect_failure, with_kind, ...) apply to
// every row. A row may carry tags of its own in a `tags` member (a range of
// texts, such as std::vector<std::string_view>), beside the table's
// with_tags. A table with a Fixture type gives each row a fresh one:
// kiv::harness::table<Fixture>(name, rows, [](Fixture&, const Row&) { ... }).
//
// kiv::harness::run gathers every registered case when it starts (table rows are
// read then, after every static initialiser) and sorts them by name
// together with the registry it is given; a name that occurs twice stops
// the run with "the test name `NAME` is registered more than once".
#pragma once

#include <string_view>  // std::begin, without all of <iterator>
#include <type_traits>
#include <utility>

#include "kiv/harness/test_case.h"

namespace kiv::harness {

namespace detail {

// Receives the cases of a table while run() gathers them.
class RowSink {
 public:
  // `own_suite`: the row's fixture has hooks of its own (a typed case's);
  // otherwise the row's are its table's.
  virtual void add(std::string_view row_name, const void* row,
                   const SuiteHooks* own_suite = nullptr) = 0;
  // A tag of the row added last, from its `tags` member.
  virtual void add_tag(std::string_view tag) = 0;

 protected:
  ~RowSink() = default;
};

using RowLister = void (*)(const void* rows, RowSink& sink);

template <class Rows>
void list_rows(const void* rows, RowSink& sink) {
  for (const auto& row : *static_cast<const Rows*>(rows)) {
    sink.add(std::string_view(row.name), &row);
    if constexpr (requires { std::begin(row.tags); }) {
      for (const auto& tag : row.tags) sink.add_tag(std::string_view(tag));
    }
  }
}

template <class Body, class Fixture, class Row>
Outcome invoke_row(const void* erased) {
  const Row& row = *static_cast<const Row*>(erased);
  if constexpr (std::is_void_v<Fixture>) {
    return outcome_of<Body>(row);
  } else {
    Fixture fixture;
    return outcome_of<Body>(fixture, row);
  }
}

template <class Rows>
using RowOf = std::remove_cvref_t<decltype(*std::begin(std::declval<const Rows&>()))>;

}  // namespace detail

// A table: the descriptor its rows share, and its rows. Made by
// kiv::harness::table; takes the settings of a TestCase.
struct TableCases {
  TestCase shared;
  const void* rows = nullptr;
  detail::RowLister list_rows = nullptr;
  // Between the table's name and a row's: typed cases write name<T>.
  std::string_view row_separator = "::";

  TableCases mark_ignored() const { return with(shared.mark_ignored()); }
  TableCases mark_ignored(std::string_view reason) const {
    return with(shared.mark_ignored(reason));
  }
  TableCases expect_failure() const { return with(shared.expect_failure()); }
  TableCases expect_failure_containing(std::string_view text) const {
    return with(shared.expect_failure_containing(text));
  }
  TableCases with_kind(Kind case_kind) const { return with(shared.with_kind(case_kind)); }
  TableCases with_timeout(double seconds) const { return with(shared.with_timeout(seconds)); }
  TableCases mark_compile_fail() const { return with(shared.mark_compile_fail()); }
  TableCases mark_no_run() const { return with(shared.mark_no_run()); }
  // Tags of every row, beside a row's own.
  template <class... Tags>
  TableCases with_tags(const Tags&... tags) const {
    return with(shared.with_tags(tags...));
  }
  TableCases with_retries(int count) const { return with(shared.with_retries(count)); }

 private:
  TableCases with(const TestCase& changed) const {
    TableCases copy = *this;
    copy.shared = changed;
    return copy;
  }
};

template <class Fixture = void, class Rows, class Body>
requires std::is_empty_v<Body> && std::is_default_constructible_v<Body> &&
    std::is_convertible_v<decltype(std::declval<const detail::RowOf<Rows>&>().name),
                          std::string_view>
        TableCases table(CaseName name, const Rows& rows, Body /*body*/) {
  using Row = detail::RowOf<Rows>;
  if constexpr (std::is_void_v<Fixture>) {
    static_assert(std::is_invocable_v<Body, const Row&>, "a row's body takes const Row&");
  } else {
    static_assert(std::is_invocable_v<Body, Fixture&, const Row&>,
                  "a row's body takes Fixture& and const Row&");
  }
  TableCases made;
  made.shared = detail::named_case(name);
  made.shared.row_function = &detail::invoke_row<Body, Fixture, Row>;
  made.shared.suite = detail::suite_hooks<Fixture>();
  made.rows = &rows;
  made.list_rows = &detail::list_rows<Rows>;
  return made;
}

// Registers a case, or every row of a table, with the harness. Declare it
// at namespace scope; the object itself holds nothing.
class Registered {
 public:
  Registered(const TestCase& test_case);  // NOLINT(google-explicit-constructor)
  Registered(const TableCases& table);    // NOLINT(google-explicit-constructor)
};

}  // namespace kiv::harness
