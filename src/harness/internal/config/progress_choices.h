// The words of --progress, one row each, with whether each draws the
// status line whatever the terminal says.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "config/choice_set.h"

namespace kiv::harness::detail {

enum class ProgressChoice : std::uint8_t { automatic, always, never };

struct ProgressRow {
  std::string_view word;
  ProgressChoice choice;
  std::string_view help;
  bool unstable = false;
  // Drawn or not; empty: drawn when the report is pretty, standard error is
  // a terminal whose TERM is not `dumb`, and the output is captured.
  std::optional<bool> forced{};
};

inline constexpr ChoiceSet<ProgressRow, 3> progress_choices{
    .rows = {{
        {.word = "auto",
         .choice = ProgressChoice::automatic,
         .help = "draw it when stderr is a terminal, TERM is not dumb and output is captured "
                 "(default)"},
        {.word = "always",
         .choice = ProgressChoice::always,
         .help = "draw it with the pretty format whatever stderr is",
         .forced = true},
        {.word = "never",
         .choice = ProgressChoice::never,
         .help = "never draw it",
         .forced = false},
    }},
    .heading = "Show a status line of the run at the bottom of the pretty report:",
    .closing = ";",
    .last_joiner = ", or ",
};

constexpr bool rows_in_progress_order() {
  for (std::size_t i = 0; i < progress_choices.rows.size(); ++i) {
    if (static_cast<std::size_t>(progress_choices.rows[i].choice) != i) return false;
  }
  return true;
}
static_assert(rows_in_progress_order(), "a progress choice is its row's position");

constexpr const ProgressRow& progress_row(ProgressChoice choice) {
  return progress_choices.rows[static_cast<std::size_t>(choice)];
}

}  // namespace kiv::harness::detail
