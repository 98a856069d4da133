// Users of a live start record run an absent period at 480; the record
// itself keeps the period absent.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "kiv/cli/live_commands.h"
#include "parse_outcome.h"

namespace cli_test {
namespace {

// Returns nullopt both for a failed parse and for an absent period. The two stay distinguishable
// because parsed_command has already recorded a test failure in the first case. argv must be a
// live start line, since std::get throws std::bad_variant_access on any other command.
std::optional<std::uint64_t> parsed_start_period(const std::vector<std::string_view>& argv) {
  const std::optional<kiv::cli::Commands> record = parsed_command(argv);
  if (!record) return std::nullopt;
  return std::get<kiv::cli::live::Start>(std::get<kiv::cli::Live>(*record).command).period;
}

TEST(EffectivePeriod, AnAbsentPeriodIs480AndAGivenOneIsKept) {
  EXPECT_EQ(kiv::cli::effective_period(std::nullopt), 480u);
  EXPECT_EQ(kiv::cli::effective_period(60), 60u);
  // Zero counts as a given period, so the fallback must depend on presence and not on the value
  // being nonzero.
  EXPECT_EQ(kiv::cli::effective_period(0), 0u);

  const std::optional<std::uint64_t> absent = parsed_start_period({"kiv", "live", "start", "x"});
  EXPECT_EQ(absent, std::nullopt);
  EXPECT_EQ(kiv::cli::effective_period(absent), 480u);
  EXPECT_EQ(
      kiv::cli::effective_period(parsed_start_period({"kiv", "live", "start", "x", "--period=60"})),
      60u);
}

}  // namespace
}  // namespace cli_test
