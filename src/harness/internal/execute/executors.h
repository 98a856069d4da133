// The functions that make each place where cases run (executor.h has the
// interface): one row an isolation, in the order of its words' rows
// (config/isolations.h). A new executor is its file, its factory here, its
// row here and its words' row.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "config/isolations.h"
#include "execute/executor.h"
#include "os/signal_guard.h"

namespace kiv::harness::detail {

// Each in its executor's file.
std::unique_ptr<Executor> make_thread_executor(RunControl& control, const SignalGuard& guard,
                                               std::size_t slots);
// Without memory to share with workers, a process per case.
std::unique_ptr<Executor> make_worker_executor(RunControl& control, const SignalGuard& guard,
                                               std::size_t slots);
std::unique_ptr<Executor> make_case_executor(RunControl& control, const SignalGuard& guard,
                                             std::size_t slots);

struct ExecutorFunctions {
  Isolation isolation;
  std::unique_ptr<Executor> (*make_executor)(RunControl& control, const SignalGuard& guard,
                                             std::size_t slots);
};

inline constexpr std::array<ExecutorFunctions, isolations.rows.size()> executor_table{{
    {Isolation::threads, &make_thread_executor},
    {Isolation::workers, &make_worker_executor},
    {Isolation::cases, &make_case_executor},
}};

constexpr bool functions_in_isolation_order() {
  for (std::size_t i = 0; i < executor_table.size(); ++i) {
    if (executor_table[i].isolation != isolations.rows[i].isolation) return false;
  }
  return true;
}
static_assert(functions_in_isolation_order(),
              "one row of functions an isolation, in the isolations' order");

constexpr const ExecutorFunctions& executor_functions(Isolation isolation) {
  return executor_table[static_cast<std::size_t>(isolation)];
}

}  // namespace kiv::harness::detail
