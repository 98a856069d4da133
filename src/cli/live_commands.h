// The `live` branch: starting, stopping, listing, reviving and forking live
// agents, pulses, the Spine supervisor, signoff and psyche state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "argparse/command.h"
#include "argparse/matches.h"
#include "argparse/result.h"
#include "cli/record_table.h"

namespace cli {
namespace live {

// Users of a `Start` record run an agent with an absent period at this many
// seconds; the grammar itself leaves `period` absent.
inline constexpr std::uint64_t kDefaultPeriod = 480;

struct Start {
  std::string id;
  std::optional<std::uint64_t> period;
  bool pulse_psyche = false;

  static constexpr CommandInfo info{
      .name = "start", .variant = "Start", .about = "Start a live agent"};
  static constexpr auto fields() {
    return std::tuple{
        field(&Start::id, Arg("id")),
        field(&Start::period, Arg("period").long_option()),  // TODO(transcription): help text
        field(&Start::pulse_psyche, Arg("pulse_psyche").long_option()),
    };
  }
  bool operator==(const Start&) const = default;
};

// TODO(transcription): Stop .. PickSpec

}  // namespace live

// The period a live agent runs at: the given one, else kDefaultPeriod.
constexpr std::uint64_t effective_period(std::optional<std::uint64_t> period) {
  return period.value_or(live::kDefaultPeriod);
}

// `LiveCommands`: the 15 subcommands of `live`, in declaration order.
struct LiveCommands
    : std::variant<live::Start, live::Stop, live::List, live::Commune, live::PulseWait,
                   live::ListPsyches, live::PsycheDownload, live::ClearPsyche, live::SuppressDrift,
                   live::Revive, live::BootSpine, live::Signoff, live::AmendSignoff, live::Fork,
                   live::PickSpec> {
  using Alternatives = variant;
  using Alternatives::Alternatives;

  // The declarations of the 15 subcommands, in declaration order.
  static std::span<const argparse::Command> declare_subcommands();
  // Takes the chosen subcommand out of `live`'s matches and converts it.
  static argparse::Result<LiveCommands> from_matches(argparse::Matches& matches);
};

// The `live` command itself: it only holds the chosen subcommand.
struct Live {
  LiveCommands command;

  static constexpr CommandInfo info{.name = "live",
                                    .variant = "Live",
                                    .about = "Live agent subcommands",
                                    .subcommand_required = true,
                                    .help_on_empty = true};
  static constexpr auto fields() { return std::tuple{nested_commands(&Live::command)}; }
  bool operator==(const Live&) const = default;
};

}  // namespace cli
