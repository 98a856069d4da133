/*
 * Removes the cases of other shards from a plan in place.
 */
#include "plan/sharding.h"

#include <algorithm>

namespace kiv::harness::detail {

void keep_shard(Plan& plan, Shard shard) {
  const auto others = std::remove_if(
      plan.cases.begin(), plan.cases.end(),
      [&](const PlannedCase& planned) { return !in_shard(planned.test->name, shard); });
  // Counted before the erase, which shortens the list and invalidates `others`.
  plan.filtered_out += static_cast<std::size_t>(plan.cases.end() - others);
  plan.cases.erase(others, plan.cases.end());
}

}  // namespace kiv::harness::detail
