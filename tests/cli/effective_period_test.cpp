// Users of a live start record run an absent period at 480; the record
// itself keeps the period absent.
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "kiv/cli/live_commands.h"
#include "kiv/cli/parse.h"
#include "kiv/harness.h"
#include "parse_outcome.h"

namespace {

std::optional<std::uint64_t> parsed_start_period(const std::vector<std::string_view>& argv) {
  const parse_outcome::Parsed parsed = kiv::cli::Cli::parse_arguments(argv);
  const kiv::cli::Commands* record = parse_outcome::checked_command(parsed);
  if (record == nullptr) return std::nullopt;
  return std::get<kiv::cli::live::Start>(std::get<kiv::cli::Live>(*record).command).period;
}

const kiv::harness::Registered effective_period =
    kiv::harness::test("effective_period::an_absent_period_is_480_and_a_given_one_is_kept", [] {
      kiv::harness::check_eq(kiv::cli::effective_period(std::nullopt), 480u);
      kiv::harness::check_eq(kiv::cli::effective_period(60), 60u);
      kiv::harness::check_eq(kiv::cli::effective_period(0), 0u);

      const std::optional<std::uint64_t> absent =
          parsed_start_period({"kiv", "live", "start", "x"});
      kiv::harness::check_eq(absent, std::nullopt);
      kiv::harness::check_eq(kiv::cli::effective_period(absent), 480u);
      kiv::harness::check_eq(kiv::cli::effective_period(
                                 parsed_start_period({"kiv", "live", "start", "x", "--period=60"})),
                             60u);
    });

}  // namespace
