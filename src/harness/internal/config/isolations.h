// Where cases run, one row each: the words of the isolation variable.
// execute/executors.h gives each row, in this order, the function that
// makes its executor.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/choice_set.h"

namespace kiv::harness::detail {

// On threads of this process, in worker processes that run one case after
// another, or in a fresh process for every case. An isolation is its row's
// position in `isolations`.
enum class Isolation : std::uint8_t { threads, workers, cases };

struct IsolationRow {
  std::string_view word;
  Isolation isolation;
  std::string_view help;
  bool unstable = false;
};

inline constexpr ChoiceSet<IsolationRow, 3> isolations{
    .rows = {{
        {.word = "thread",
         .isolation = Isolation::threads,
         .help = "every case on a thread of the test process (default)"},
        {.word = "process",
         .isolation = Isolation::workers,
         .help = "worker processes that run one case after another"},
        {.word = "case", .isolation = Isolation::cases, .help = "a fresh process for every case"},
    }},
    .quote = "`",
};

constexpr bool rows_in_isolation_order() {
  for (std::size_t i = 0; i < isolations.rows.size(); ++i) {
    if (static_cast<std::size_t>(isolations.rows[i].isolation) != i) return false;
  }
  return true;
}
static_assert(rows_in_isolation_order(), "an isolation is its row's position");

constexpr const IsolationRow& isolation_row(Isolation isolation) {
  return isolations.rows[static_cast<std::size_t>(isolation)];
}

}  // namespace kiv::harness::detail
