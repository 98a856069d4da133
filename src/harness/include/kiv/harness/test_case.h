// Test case descriptors and the checks that a registry of them can be given
// at compile time.
//
// Declaring a case:
//
//   constexpr kiv::harness::TestCase parse_send = kiv::harness::test("parse_send", [] {
//     kiv::harness::require_eq(1 + 1, 2);
//   }).with_kind(kiv::harness::Kind::integration);
//
// The body is a lambda without captures returning void (the case passes when
// it returns), int (an exit status: 0 passes, anything else fails) or
// kiv::harness::Outcome. A failed check (see checks.h) stops the case; a failed
// continuing check fails it when it ends. kiv::harness::test<Fixture> gives the
// body a fresh Fixture&. Cases that register themselves, and table cases:
// registration.h.
//
// The source fields come from the compiler at the call of kiv::harness::test:
// write the name literal directly after the opening parenthesis, on the same
// line, as clang-format leaves it. `start_col` is then the column of the
// name's first character (after the quote) and `end_col` the column just past
// its last character, with g++ and with clang alike. `source_path` is relative
// to the project root because the harness target gives its users
// -fmacro-prefix-map.
//
// The registry is a constexpr array of descriptors sorted by name, byte by
// byte; the harness runs and lists them in that order and never sorts them:
//
//   constexpr std::array registry{live_list, parse_send, parse_stop};
//   static_assert(kiv::harness::is_sorted_and_unique(registry));
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "kiv/harness/case_kind.h"
#include "kiv/harness/outcome.h"
#include "kiv/harness/source_location.h"

namespace kiv::harness {

// A case expecting a failure passes only by failing, and with
// `containing` only when the failure message contains `text`.
struct ExpectedFailure {
  enum class Mode : std::uint8_t { none, any, containing };
  Mode mode = Mode::none;
  std::string_view text{};
};

using CaseFunction = Outcome (*)();
// The function of a case made from a table row: it is given the row.
using RowFunction = Outcome (*)(const void* row);

namespace detail {
struct SuiteHooks;  // below
}

// A case's name together with where it is written. Only a string literal
// converts to it, at compile time, and an empty name does not compile.
struct CaseName {
  std::string_view text{};
  SourceLocation where;

  template <std::size_t N>
  consteval CaseName(const char (&literal)[N],  // NOLINT(google-explicit-constructor)
                     SourceLocation call = SourceLocation::current())
      : text(literal, N - 1), where(call) {
    if (N <= 1) throw "a test name must not be empty";
      // Move from what the compiler reports to the name's first character.
#if defined(__clang__)
    where.column += 1;  // the opening quote
#else
    where.column += 2;  // the parenthesis before the quote
#endif
  }
};

// The tags of a case: words that select it (--filter-expr 'tag(db)') and that
// the JSON listing, the JUnit report and CTest's labels carry. Each is a
// non-empty run of letters, digits and `_ - . : / +`, which the run checks
// when it starts; a case has at most `capacity`. The texts outlive the run
// (literals, a table's rows, or texts the harness keeps).
struct CaseTags {
  static constexpr std::size_t capacity = 8;
  std::string_view items[capacity]{};
  std::size_t count = 0;
  bool too_many = false;  // an add found no room: the run refuses the case

  constexpr std::span<const std::string_view> view() const { return {items, count}; }
  constexpr bool has(std::string_view tag) const {
    for (std::size_t i = 0; i < count; ++i) {
      if (items[i] == tag) return true;
    }
    return false;
  }
  // A tag the case has already is not added twice.
  constexpr void add(std::string_view tag) {
    if (has(tag)) return;
    if (count == capacity) {
      too_many = true;
      return;
    }
    items[count++] = tag;
  }
};

namespace detail {

// What with_tags takes: a literal, a C string or a std::string_view.
template <class Tag>
constexpr bool is_kept_tag = std::is_array_v<Tag> || std::is_same_v<Tag, const char*> ||
                             std::is_same_v<Tag, std::string_view>;

}  // namespace detail

struct TestCase {
  std::string_view name{};
  bool ignore = false;
  std::optional<std::string_view> ignore_message{};
  std::string_view source_path{};
  std::uint32_t start_line = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_col = 0;
  ExpectedFailure expected_failure{};
  // Descriptive only: the case function of such a case does the building (or
  // the check that building fails); the harness calls it like any other.
  bool compile_fail = false;
  bool no_run = false;
  Kind kind = Kind::unit;
  CaseFunction function = nullptr;
  // Set instead of `function` for a case made from a table row (see
  // registration.h); `row` points at the row, which outlives the run.
  RowFunction row_function = nullptr;
  const void* row = nullptr;
  // The suite hooks of the case's fixture; nullptr when it has none.
  const detail::SuiteHooks* suite = nullptr;
  CaseTags tags{};
  // with_timeout: seconds after which the case is stopped, over
  // KIV_TEST_TIMEOUT; the run refuses one that is not above 0.
  std::optional<double> timeout_seconds{};
  // How many more times the case runs after a failed try; unset: as the
  // run's --retries says. The run refuses a negative count.
  std::optional<int> retries{};

  // Runs the case's body; a failed check inside it throws.
  Outcome invoke() const { return row_function != nullptr ? row_function(row) : function(); }

  constexpr TestCase mark_ignored() const {
    TestCase changed = *this;
    changed.ignore = true;
    return changed;
  }
  constexpr TestCase mark_ignored(std::string_view reason) const {
    TestCase changed = mark_ignored();
    changed.ignore_message = reason;
    return changed;
  }
  constexpr TestCase expect_failure() const {
    TestCase changed = *this;
    changed.expected_failure = {ExpectedFailure::Mode::any, {}};
    return changed;
  }
  constexpr TestCase expect_failure_containing(std::string_view text) const {
    TestCase changed = *this;
    changed.expected_failure = {ExpectedFailure::Mode::containing, text};
    return changed;
  }
  constexpr TestCase with_kind(Kind case_kind) const {
    TestCase changed = *this;
    changed.kind = case_kind;
    return changed;
  }
  // A deadline of this case's own, in seconds, which wins over
  // KIV_TEST_TIMEOUT: in the process modes the case is killed at it and the
  // run goes on; in thread mode, where a case cannot be stopped, it ends the
  // run.
  constexpr TestCase with_timeout(double seconds) const {
    TestCase changed = *this;
    changed.timeout_seconds = seconds;
    return changed;
  }
  constexpr TestCase mark_compile_fail() const {
    TestCase changed = *this;
    changed.compile_fail = true;
    return changed;
  }
  constexpr TestCase mark_no_run() const {
    TestCase changed = *this;
    changed.no_run = true;
    return changed;
  }
  // Adds to the case's tags: .with_tags("db", "slow"). Literals (or views
  // of texts that outlive the run): the case keeps no copy, so a
  // std::string, which would be gone before the run, does not compile.
  template <class... Tags>
  requires(sizeof...(Tags) > 0 && (detail::is_kept_tag<Tags> && ...)) constexpr TestCase
      with_tags(const Tags&... added) const {
    static_assert(sizeof...(Tags) <= CaseTags::capacity, "a case has at most 8 tags");
    TestCase changed = *this;
    (changed.tags.add(std::string_view(added)), ...);
    return changed;
  }
  // Runs the case again after a failed try, up to `count` more times,
  // whatever --retries says; a later pass makes it flaky.
  constexpr TestCase with_retries(int count) const {
    TestCase changed = *this;
    changed.retries = count;
    return changed;
  }
};

namespace detail {

template <class Result>
constexpr void check_body_result() {
  static_assert(
      std::is_void_v<Result> || std::is_same_v<Result, Outcome> || std::is_same_v<Result, int>,
      "a case body returns void, int (an exit status) or kiv::harness::Outcome");
}

// Calls a body, a fresh Body with `args`, and turns what it returned into
// an Outcome. One function for each body, not a lambda around it as well:
// each case of a file costs its compilation this much.
template <class Body, class... Args>
Outcome outcome_of(Args&... args) {
  using Result = std::remove_cvref_t<decltype(Body{}(args...))>;
  check_body_result<Result>();
  if constexpr (std::is_void_v<Result>) {
    Body{}(args...);
    return Outcome::success();
  } else if constexpr (std::is_same_v<Result, Outcome>) {
    return Body{}(args...);
  } else {
    return outcome_of_status(Body{}(args...));
  }
}

// A fixture's suite hooks: its `static void set_up_suite()` and
// `static void tear_down_suite()` (either may return an Outcome instead),
// which the harness calls once in each process around the fixture's cases
// there. One object per fixture type, which its cases point at wherever
// they are written.
struct SuiteHooks {
  const char* (*naming)();  // the fixture's name, as the compiler spells it
  CaseFunction set_up;      // nullptr without one
  CaseFunction tear_down;
};

template <class T>
constexpr const char* suite_fixture_naming() {
  return __PRETTY_FUNCTION__;
}

template <class Result>
constexpr void check_hook_result() {
  static_assert(std::is_void_v<Result> || std::is_same_v<Result, Outcome>,
                "a suite hook returns void or kiv::harness::Outcome");
}

template <class Fixture>
Outcome call_set_up_suite() {
  using Result = decltype(Fixture::set_up_suite());
  check_hook_result<Result>();
  if constexpr (std::is_void_v<Result>) {
    Fixture::set_up_suite();
    return Outcome::success();
  } else {
    return Fixture::set_up_suite();
  }
}

template <class Fixture>
Outcome call_tear_down_suite() {
  using Result = decltype(Fixture::tear_down_suite());
  check_hook_result<Result>();
  if constexpr (std::is_void_v<Result>) {
    Fixture::tear_down_suite();
    return Outcome::success();
  } else {
    return Fixture::tear_down_suite();
  }
}

template <class Fixture>
constexpr bool has_set_up_suite = requires {
  Fixture::set_up_suite();
};
template <class Fixture>
constexpr bool has_tear_down_suite = requires {
  Fixture::tear_down_suite();
};

template <class Fixture>
constexpr CaseFunction set_up_suite_of() {
  if constexpr (has_set_up_suite<Fixture>) {
    return &call_set_up_suite<Fixture>;
  } else {
    return nullptr;
  }
}

template <class Fixture>
constexpr CaseFunction tear_down_suite_of() {
  if constexpr (has_tear_down_suite<Fixture>) {
    return &call_tear_down_suite<Fixture>;
  } else {
    return nullptr;
  }
}

template <class Fixture>
inline constexpr SuiteHooks suite_hooks_of{
    &suite_fixture_naming<Fixture>, set_up_suite_of<Fixture>(), tear_down_suite_of<Fixture>()};

// The hooks of a case's fixture, if it declares either.
template <class Fixture>
constexpr const SuiteHooks* suite_hooks() {
  if constexpr (std::is_void_v<Fixture>) {
    return nullptr;
  } else {
    static_assert(
        has_set_up_suite<Fixture> || !requires { &Fixture::set_up_suite; },
        "set_up_suite must be a static member function without parameters");
    static_assert(
        has_tear_down_suite<Fixture> || !requires { &Fixture::tear_down_suite; },
        "tear_down_suite must be a static member function without parameters");
    if constexpr (has_set_up_suite<Fixture> || has_tear_down_suite<Fixture>) {
      return &suite_hooks_of<Fixture>;
    } else {
      return nullptr;
    }
  }
}

// A fresh Fixture lives for the body alone: constructed before it and
// destroyed after it, also when a failed check stops the body.
template <class Body, class Fixture>
Outcome invoke_body() {
  if constexpr (std::is_void_v<Fixture>) {
    return outcome_of<Body>();
  } else {
    Fixture fixture;
    return outcome_of<Body>(fixture);
  }
}

// As invoke_body calls it; a requirement rather than std::is_invocable,
// which costs more to compile.
template <class Body, class Fixture>
constexpr bool is_case_body() {
  if constexpr (std::is_void_v<Fixture>) {
    return requires {
      Body{}();
    };
  } else {
    return std::is_default_constructible_v<Fixture> && requires(Fixture & fixture) {
      Body{}(fixture);
    };
  }
}

// The descriptor fields every kind of case shares: the name and where it
// is written.
constexpr TestCase named_case(const CaseName& name) {
  TestCase made;
  made.name = name.text;
  made.source_path = name.where.file;
  made.start_line = name.where.line;
  made.start_col = name.where.column;
  made.end_line = name.where.line;
  made.end_col = name.where.column + static_cast<std::uint32_t>(name.text.size());
  return made;
}

}  // namespace detail

// constexpr rather than consteval: clang 14 crashes on a consteval function
// taking a CaseName. CaseName itself keeps the name a compile-time literal.
//
// With a Fixture type, the body takes a Fixture& and each run of the case
// gets a fresh, default-constructed one:
//
//   kiv::harness::test<TempDir>("writes_a_file", [](TempDir& dir) { ... });
//
// A fixture's static set_up_suite() runs once in a process before the first
// of its cases there, and its static tear_down_suite() once after the last
// (SuiteHooks above; the guide says what each isolation mode makes of it).
template <class Fixture = void, class Body>
requires std::is_empty_v<Body> && std::is_default_constructible_v<Body> &&
    (detail::is_case_body<Body, Fixture>()) constexpr TestCase test(CaseName name, Body /*body*/) {
  TestCase made = detail::named_case(name);
  made.function = &detail::invoke_body<Body, Fixture>;
  made.suite = detail::suite_hooks<Fixture>();
  return made;
}

// True when the names ascend strictly, byte by byte: sorted, no duplicates.
constexpr bool is_sorted_and_unique(std::span<const TestCase> registry) {
  for (std::size_t i = 1; i < registry.size(); ++i) {
    if (!(registry[i - 1].name < registry[i].name)) return false;
  }
  return true;
}

// The first name that occurs more than once, in any registry order.
std::optional<std::string_view> find_duplicate_name(std::span<const TestCase> registry);

}  // namespace kiv::harness
