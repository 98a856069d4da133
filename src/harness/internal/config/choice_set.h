// A closed set of words an option or a variable takes (the formats, the
// isolation modes, the colour choices), as one constant table of rows: the
// value name, the help lines, the list of the words in an error message and
// the unstable refusal all come from the rows, so that a new choice is a row.
//
// A row type has at least `word`, `help` and `unstable`; the rooms above
// config give each row its functions in tables of their own, in the same
// order (report/reporters.h, execute/executors.h).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kiv::harness::detail {

template <class Row, std::size_t N>
struct ChoiceSet {
  std::array<Row, N> rows;
  // The first line of the option's help, before a line for each choice.
  std::string_view heading{};
  // After the last choice's help line (the choices between them end in ';').
  std::string_view closing{};
  // How an error message joins the last two words ("a, b or c").
  std::string_view last_joiner = " or ";
  // Around each word in an error message, when not empty.
  std::string_view quote{};

  constexpr const Row* find(std::string_view word) const {
    for (const Row& row : rows) {
      if (row.word == word) return &row;
    }
    return nullptr;
  }

  // "a, b or c": the words an error message says the value must be.
  std::string listed() const {
    std::string text;
    for (std::size_t i = 0; i < N; ++i) {
      if (i > 0) text += i + 1 == N ? last_joiner : std::string_view(", ");
      text += quote;
      text += rows[i].word;
      text += quote;
    }
    return text;
  }
};

// Text made at compile time from a set's rows: an option row's value name
// and help are string_views into these.
template <std::size_t Capacity>
struct FixedText {
  std::array<char, Capacity> chars{};
  std::size_t size = 0;

  constexpr void append(std::string_view text) {
    for (const char c : text) chars[size++] = c;
  }
  constexpr std::string_view view() const { return {chars.data(), size}; }
};

namespace choice_text {

inline constexpr std::string_view unstable_mark = " (unstable)";

template <class Set, class Out>
constexpr void write_value_name(const Set& set, Out& out) {
  for (std::size_t i = 0; i < set.rows.size(); ++i) {
    if (i > 0) out.append("|");
    out.append(set.rows[i].word);
  }
}

// "HEADING\n  word = help;\n  word = help (unstable)CLOSING".
template <class Set, class Out>
constexpr void write_help(const Set& set, Out& out) {
  out.append(set.heading);
  for (std::size_t i = 0; i < set.rows.size(); ++i) {
    out.append("\n  ");
    out.append(set.rows[i].word);
    out.append(" = ");
    out.append(set.rows[i].help);
    if (set.rows[i].unstable) out.append(unstable_mark);
    out.append(i + 1 < set.rows.size() ? std::string_view(";") : set.closing);
  }
}

// Counts what the writers above write.
struct Counter {
  std::size_t size = 0;
  constexpr void append(std::string_view text) { size += text.size(); }
};

template <const auto& Set>
constexpr auto make_value_name() {
  constexpr std::size_t size = [] {
    Counter counter;
    write_value_name(Set, counter);
    return counter.size;
  }();
  FixedText<size> text;
  write_value_name(Set, text);
  return text;
}

template <const auto& Set>
constexpr auto make_help() {
  constexpr std::size_t size = [] {
    Counter counter;
    write_help(Set, counter);
    return counter.size;
  }();
  FixedText<size> text;
  write_help(Set, text);
  return text;
}

}  // namespace choice_text

// "a|b|c", the value name of an option that takes one of the set's words.
template <const auto& Set>
inline constexpr auto value_name_of = choice_text::make_value_name<Set>();
// The option's help: the heading and a line for each word.
template <const auto& Set>
inline constexpr auto help_of = choice_text::make_help<Set>();

}  // namespace kiv::harness::detail
