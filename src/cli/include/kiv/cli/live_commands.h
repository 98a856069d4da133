// The `live` branch: starting, stopping, listing, reviving and forking live
// agents, pulses, the Spine supervisor, signoff and psyche state.
//
// The records, plain aggregates: their members are their fields, in argument
// order. Each one's table is the grammar's, in internal/tables/live_tables.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kiv/argparse/command.h"
#include "kiv/argparse/matches.h"
#include "kiv/argparse/result.h"

namespace kiv::cli {
namespace live {

// Users of a `Start` record run an agent with an absent period at this many
// seconds; the grammar itself leaves `period` absent.
inline constexpr std::uint64_t kDefaultPeriod = 480;

struct Start {
  std::string id;
  std::optional<std::uint64_t> period;
  bool pulse_psyche = false;

  bool operator==(const Start&) const = default;
};

struct Stop {
  std::optional<std::string> id;
  bool all = false;

  bool operator==(const Stop&) const = default;
};

struct List {
  bool all = false;
  bool offline = false;
  bool here = false;
  bool verbose = false;

  bool operator==(const List&) const = default;
};

struct Commune {
  std::optional<std::string> self_id;

  bool operator==(const Commune&) const = default;
};

struct PulseWait {
  // The 0 only gives a default-constructed record a defined value. It is not a command-line
  // default, so the argument stays required.
  std::uint64_t seconds = 0;

  bool operator==(const PulseWait&) const = default;
};

struct ListPsyches {
  bool operator==(const ListPsyches&) const = default;
};

struct PsycheDownload {
  std::optional<std::string> self_id;

  bool operator==(const PsycheDownload&) const = default;
};

struct ClearPsyche {
  std::optional<std::string> self_id;

  bool operator==(const ClearPsyche&) const = default;
};

struct SuppressDrift {
  std::string self_id;
  std::string project;

  bool operator==(const SuppressDrift&) const = default;
};

struct Revive {
  std::string id;
  std::optional<std::uint64_t> period;
  bool pulse_psyche = false;

  bool operator==(const Revive&) const = default;
};

struct BootSpine {
  std::string id;

  bool operator==(const BootSpine&) const = default;
};

struct Signoff {
  std::string id;
  std::optional<std::string> has_psyche;
  std::optional<std::string> message;

  bool operator==(const Signoff&) const = default;
};

struct AmendSignoff {
  std::string self_id;
  // Words stay separate elements and are not joined: `live amend-signoff waffle two words` gives
  // {"two", "words"}. The list is not required, so it may be empty.
  std::vector<std::string> message;

  bool operator==(const AmendSignoff&) const = default;
};

struct Fork {
  std::string src;
  std::string new_id;
  std::optional<std::uint64_t> period;
  bool pulse_psyche = false;

  bool operator==(const Fork&) const = default;
};

struct PickSpec {
  std::optional<std::string> resolve;

  bool operator==(const PickSpec&) const = default;
};

}  // namespace live

// The period a live agent runs at: the given one, else kDefaultPeriod.
constexpr std::uint64_t effective_period(std::optional<std::uint64_t> period) {
  // Only an absent period is replaced: none gives 480 and 60 stays 60, while an explicit 0 stays
  // 0.
  return period.value_or(live::kDefaultPeriod);
}

// `LiveCommands`: the subcommands of `live`, in declaration order.
struct LiveCommands
    : std::variant<live::Start, live::Stop, live::List, live::Commune, live::PulseWait,
                   live::ListPsyches, live::PsycheDownload, live::ClearPsyche, live::SuppressDrift,
                   live::Revive, live::BootSpine, live::Signoff, live::AmendSignoff, live::Fork,
                   live::PickSpec> {
  using Alternatives = variant;
  using Alternatives::Alternatives;

  // The declarations of the subcommands, in declaration order.
  static std::span<const kiv::argparse::Command> declare_subcommands();
  // Takes the chosen subcommand out of `live`'s matches and converts it.
  static kiv::argparse::Result<LiveCommands> from_matches(kiv::argparse::Matches& matches);
};

// The `live` command itself: it only holds the chosen subcommand.
struct Live {
  // A default-constructed `Live` holds a `Start` with an empty id, because a variant starts out
  // with its first alternative. Moving `Start` from the front of the list would change that.
  LiveCommands command;

  bool operator==(const Live&) const = default;
};

}  // namespace kiv::cli
