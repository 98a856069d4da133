// The words of --color, one row each, with whether each colours the
// console's report whatever the terminal says.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "config/choice_set.h"

namespace kiv::harness::detail {

enum class ColorChoice : std::uint8_t { automatic, always, never };

struct ColorRow {
  std::string_view word;
  ColorChoice choice;
  std::string_view help;
  bool unstable = false;
  // Colour or none; empty: colour when the output is captured, standard
  // output is a terminal and NO_COLOR is not set.
  std::optional<bool> forced{};
};

inline constexpr ChoiceSet<ColorRow, 3> color_choices{
    .rows = {{
        {.word = "auto",
         .choice = ColorChoice::automatic,
         .help = "colorize when output is captured and stdout is a terminal (default)"},
        {.word = "always",
         .choice = ColorChoice::always,
         .help = "always colorize output",
         .forced = true},
        {.word = "never",
         .choice = ColorChoice::never,
         .help = "never colorize output",
         .forced = false},
    }},
    .heading = "Configure coloring of output:",
    .closing = ";",
    .last_joiner = ", or ",
};

constexpr bool rows_in_color_order() {
  for (std::size_t i = 0; i < color_choices.rows.size(); ++i) {
    if (static_cast<std::size_t>(color_choices.rows[i].choice) != i) return false;
  }
  return true;
}
static_assert(rows_in_color_order(), "a colour choice is its row's position");

constexpr const ColorRow& color_row(ColorChoice choice) {
  return color_choices.rows[static_cast<std::size_t>(choice)];
}

}  // namespace kiv::harness::detail
