// Generated rows: tables whose rows are made from value generators rather
// than written out.
//
//   const kiv::harness::Registered power = kiv::harness::table("power",
//       kiv::harness::combine(kiv::harness::values(2, 10), kiv::harness::range(0, 3)),
//       [](const std::tuple<int, int>& row) { ... });
//
// values(a, b, ...) gives each value in turn; range(first, last[, step])
// gives first, first + step, ... while below last (above it for a negative
// step; a zero step is refused); boolean() gives false, then true;
// combine(g1, g2, ...) gives the Cartesian product as std::tuple rows, the
// last generator varying fastest. A generated table takes a Fixture and the
// settings of kiv::harness::test as a written one does.
//
// Rows are made when run() gathers the cases, once, and live until the
// program ends. Every row is named by its text (its diagnostic text; a
// tuple's parts joined by commas, as in power::2,0) when every row's text
// has at most 32 bytes, holds only letters, digits and _ - + . , and no two
// rows share it; otherwise every row is named by its index (power::0).
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kiv/harness/diagnostic.h"
#include "kiv/harness/registration.h"

namespace kiv::harness {

template <class T, std::size_t N>
class ValuesGenerator {
 public:
  using row_type = T;
  explicit ValuesGenerator(std::array<T, N> values) : values_(std::move(values)) {}
  template <class Visit>
  void each(Visit&& visit) const {
    for (const T& value : values_) visit(value);
  }

 private:
  std::array<T, N> values_;
};

template <class T>
class RangeGenerator {
 public:
  using row_type = T;
  RangeGenerator(T first, T last, T step) : first_(first), last_(last), step_(step) {
    if (step == T{}) throw std::invalid_argument("kiv::harness::range: the step must not be zero");
  }
  template <class Visit>
  void each(Visit&& visit) const {
    const bool up = step_ > T{};
    for (T value = first_; up ? value < last_ : last_ < value; value += step_) visit(value);
  }

 private:
  T first_;
  T last_;
  T step_;
};

class BooleanGenerator {
 public:
  using row_type = bool;
  template <class Visit>
  void each(Visit&& visit) const {
    visit(false);
    visit(true);
  }
};

template <class... Generators>
class CombineGenerator {
 public:
  using row_type = std::tuple<typename Generators::row_type...>;
  explicit CombineGenerator(Generators... generators) : generators_(std::move(generators)...) {}
  template <class Visit>
  void each(Visit&& visit) const {
    each_from<0>(visit, std::tuple<>{});
  }

 private:
  template <std::size_t I, class Visit, class... Parts>
  void each_from(Visit& visit, const std::tuple<Parts...>& parts) const {
    if constexpr (I == sizeof...(Generators)) {
      visit(row_type(parts));
    } else {
      std::get<I>(generators_).each([&](const auto& part) {
        each_from<I + 1>(visit, std::tuple_cat(parts, std::tuple<const decltype(part)&>(part)));
      });
    }
  }

  std::tuple<Generators...> generators_;
};

template <class First, class... Rest>
ValuesGenerator<std::common_type_t<std::decay_t<First>, std::decay_t<Rest>...>, 1 + sizeof...(Rest)>
values(First&& first, Rest&&... rest) {
  using T = std::common_type_t<std::decay_t<First>, std::decay_t<Rest>...>;
  return ValuesGenerator<T, 1 + sizeof...(Rest)>(std::array<T, 1 + sizeof...(Rest)>{
      T(std::forward<First>(first)), T(std::forward<Rest>(rest))...});
}

template <class T>
RangeGenerator<T> range(T first, T last, T step = T{1}) {
  return RangeGenerator<T>(first, last, step);
}

inline BooleanGenerator boolean() {
  return {};
}

template <class... Generators>
CombineGenerator<Generators...> combine(Generators... generators) {
  return CombineGenerator<Generators...>(std::move(generators)...);
}

namespace detail {

template <class T>
struct IsTuple : std::false_type {};
template <class... Parts>
struct IsTuple<std::tuple<Parts...>> : std::true_type {};

template <class Row>
void append_row_text(std::string& out, const Row& row) {
  if constexpr (IsTuple<Row>::value) {
    std::apply(
        [&](const auto&... parts) {
          bool first = true;
          ((out += first ? "" : ",", first = false, append_row_text(out, parts)), ...);
        },
        row);
  } else if constexpr (std::is_integral_v<Row> && !std::is_same_v<Row, bool> &&
                       !std::is_same_v<Row, char> && !std::is_same_v<Row, signed char> &&
                       !std::is_same_v<Row, wchar_t> && !std::is_same_v<Row, char8_t> &&
                       !std::is_same_v<Row, char16_t> && !std::is_same_v<Row, char32_t>) {
    // The decimal text diagnostic() gives an integer, made here at the cost
    // of a written row's name.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, row).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
  } else {
    append_diagnostic(out, row);
  }
}

// A row's text names it when it is short and made of characters that need
// no quoting in a filter or a shell.
inline bool is_plain_row_name(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (const char c : text) {
    const bool letter_or_digit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit && c != '_' && c != '-' && c != '+' && c != '.' && c != ',') return false;
  }
  return true;
}

// The generator and the rows it made, which the cases point at until the
// program ends.
template <class Generator>
struct GeneratedRows {
  // A row held in a struct: std::vector<bool> has no bool to point at.
  struct Stored {
    typename Generator::row_type row;
  };
  Generator generator;
  std::vector<Stored> rows{};
  std::vector<std::string> names{};
  bool made = false;

  void make() {
    if (made) return;
    made = true;
    generator.each([&](const auto& row) { rows.push_back(Stored{row}); });
    names.reserve(rows.size());
    bool by_text = true;
    std::unordered_set<std::string_view> seen;
    seen.reserve(rows.size());
    for (const Stored& stored : rows) {
      std::string& text = names.emplace_back();
      append_row_text(text, stored.row);
      by_text = by_text && is_plain_row_name(text);
    }
    for (const std::string& text : names) {
      if (!by_text) break;
      by_text = seen.insert(text).second;
    }
    if (!by_text) {
      for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::to_string(i);
    }
  }
};

// Rows live until the program ends, as a written table's do. A list that is never destroyed keeps
// them reachable after the registry's own storage is gone at exit.
template <class Generator>
GeneratedRows<Generator>* keep_generated_rows(Generator generator) {
  static auto& kept = *new std::deque<GeneratedRows<Generator>>();
  return &kept.emplace_back(GeneratedRows<Generator>{std::move(generator)});
}

template <class Generator>
void list_generated_rows(const void* erased, RowSink& sink) {
  // The table made this object, not const, for this function alone.
  auto& generated = *static_cast<GeneratedRows<Generator>*>(const_cast<void*>(erased));
  generated.make();
  for (std::size_t i = 0; i < generated.rows.size(); ++i) {
    sink.add(generated.names[i], &generated.rows[i].row);
  }
}

template <class T>
concept RowGenerator = requires(const T& generator) {
  typename T::row_type;
  generator.each([](const typename T::row_type&) {});
};

}  // namespace detail

template <class Fixture = void, detail::RowGenerator Generator, class Body>
requires std::is_empty_v<Body> && std::is_default_constructible_v<Body> TableCases
table(CaseName name, Generator generator, Body /*body*/) {
  using Row = typename Generator::row_type;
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
  made.rows = detail::keep_generated_rows(std::move(generator));
  made.list_rows = &detail::list_generated_rows<Generator>;
  return made;
}

}  // namespace kiv::harness
