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

#include "kiv/argparse/command.h"
#include "kiv/argparse/matches.h"
#include "kiv/argparse/result.h"
#include "kiv/cli/record_table.h"

namespace kiv::cli {
namespace live {

// Users of a `Start` record run an agent with an absent period at this many
// seconds; the grammar itself leaves `period` absent.
inline constexpr std::uint64_t kDefaultPeriod = 480;

// `id` is required because it is a plain string without a default. `period` stays optional so that
// a record can tell "not given" from an explicit 480, although both run at 480 seconds.
struct Start {
  std::string id;
  std::optional<std::uint64_t> period;
  bool pulse_psyche = false;

  // `name` is the word typed on the command line and `variant` the word shown in diagnostic text,
  // so the two are spelled separately, as in "pulse-wait" and "PulseWait".
  static constexpr CommandInfo info{
      .name = "start", .variant = "Start", .about = "Start a live agent"};
  // Ties each member to its argument declaration. The member's C++ type settles the value type and
  // whether it is required, through `FieldType`. Arguments without `long_option()` are positional,
  // so their order here is the order in which they are typed.
  static constexpr auto fields() {
    return std::tuple{
        field(&Start::id, Arg("id")),
        field(&Start::period, Arg("period").long_option()),
        field(&Start::pulse_psyche,
              Arg("pulse_psyche")
                  .long_option()
                  .help("260523-648: when set, routine cadence wakes (PULSE_TRIGGER) invoke the "
                        "Psyche LLM resume turn. When unset (default), cadence wakes fire only the "
                        "echo-commune gate")),
    };
  }
  // Compares member by member, so an absent period and a period of 480 are unequal records even
  // though they run alike. `Live` compares its variant through these operators, so every
  // alternative needs one.
  bool operator==(const Start&) const = default;
};

// The grammar requires neither field and declares no conflict between them. A bare `live stop`
// parses to an absent id with `all` false, and an id together with `--all` also parses, so users
// of the record have to handle all four combinations. The namespace keeps this type apart from the
// top-level `Stop`.
struct Stop {
  std::optional<std::string> id;
  bool all = false;

  static constexpr CommandInfo info{
      .name = "stop", .variant = "Stop", .about = "Stop a live agent or all live agents"};
  static constexpr auto fields() {
    return std::tuple{
        field(&Stop::id, Arg("id")),
        field(&Stop::all, Arg("all").long_option()),
    };
  }
  bool operator==(const Stop&) const = default;
};

// With `all` and `offline` both false the listing covers online agents only. `here` and `verbose`
// combine freely with either choice.
struct List {
  bool all = false;
  bool offline = false;
  bool here = false;
  bool verbose = false;

  static constexpr CommandInfo info{
      .name = "list",
      .variant = "List",
      .about =
          "List live agents. Default emits one terse line per agent (TAG:id). Pass "
          "--verbose for the full info.json dump and pending counts. Use --all to include "
          "offline, --offline for offline-only, --here to filter by current repo"};
  // The conflict is declared on `offline` alone and refers to the other argument by its id, so
  // renaming `Arg("all")` means changing that string too. It binds the command line only: a record
  // built in code can still set both.
  static constexpr auto fields() {
    return std::tuple{
        field(&List::all,
              Arg("all").long_option().help("Include offline live agents alongside online ones")),
        field(&List::offline, Arg("offline").long_option().conflicts_with("all").help(
                                  "Show only offline live agents (mutually exclusive with --all)")),
        field(&List::here,
              Arg("here").long_option().help(
                  "Filter live agents by current-cwd repo-name overlap (project_history)")),
        field(&List::verbose,
              Arg("verbose").long_option().help(
                  "Show full per-agent info.json dump and pending count. Default emits one terse "
                  "`{TAG}:{id}` line per agent")),
    };
  }
  bool operator==(const List&) const = default;
};

// The record carries no message, since the body is read from stdin. An absent `self_id` is kept
// distinct from an empty one.
struct Commune {
  std::optional<std::string> self_id;

  static constexpr CommandInfo info{
      .name = "commune",
      .variant = "Commune",
      .about = "Send a communal update (reads message body from stdin)"};
  static constexpr auto fields() {
    return std::tuple{
        field(&Commune::self_id, Arg("self_id")),
    };
  }
  bool operator==(const Commune&) const = default;
};

struct PulseWait {
  // The 0 only gives a default-constructed record a defined value. It is not a command-line
  // default, so the argument stays required.
  std::uint64_t seconds = 0;

  static constexpr CommandInfo info{
      .name = "pulse-wait", .variant = "PulseWait", .about = "Wait for a pulse"};
  static constexpr auto fields() {
    return std::tuple{
        field(&PulseWait::seconds, Arg("seconds")),
    };
  }
  bool operator==(const PulseWait&) const = default;
};

struct ListPsyches {
  static constexpr CommandInfo info{
      .name = "list-psyches", .variant = "ListPsyches", .about = "List psyche processes"};
  // An empty tuple means there is nothing to declare or to take out of the matches, and any two of
  // these records are equal.
  static constexpr auto fields() { return std::tuple{}; }
  bool operator==(const ListPsyches&) const = default;
};

// Has the same shape as `Commune` and `ClearPsyche` but is a type of its own, because the chosen
// alternative of `LiveCommands` is what tells the commands apart.
struct PsycheDownload {
  std::optional<std::string> self_id;

  static constexpr CommandInfo info{
      .name = "psyche-download", .variant = "PsycheDownload", .about = "Download psyche state"};
  static constexpr auto fields() {
    return std::tuple{
        field(&PsycheDownload::self_id, Arg("self_id")),
    };
  }
  bool operator==(const PsycheDownload&) const = default;
};

// Whether an id was left out is visible only as an empty optional; the record itself fills in no
// fallback.
struct ClearPsyche {
  std::optional<std::string> self_id;

  static constexpr CommandInfo info{
      .name = "clear-psyche", .variant = "ClearPsyche", .about = "Clear psyche state"};
  static constexpr auto fields() {
    return std::tuple{
        field(&ClearPsyche::self_id, Arg("self_id")),
    };
  }
  bool operator==(const ClearPsyche&) const = default;
};

// Both texts are required, since the marker is written for the pair and neither half is enough.
struct SuppressDrift {
  std::string self_id;
  std::string project;

  static constexpr CommandInfo info{
      .name = "suppress-drift",
      .variant = "SuppressDrift",
      .about =
          "Write a per-(self_id, project) drift suppression marker so future "
          "psyche-download invocations skip the same-project drift directive (D-09 \"Don't "
          "ask again\" option)"};
  // Both arguments are positional texts, so swapping these two lines would still compile and parse
  // but would put each value in the other's member.
  static constexpr auto fields() {
    return std::tuple{
        field(&SuppressDrift::self_id, Arg("self_id")),
        field(&SuppressDrift::project, Arg("project")),
    };
  }
  bool operator==(const SuppressDrift&) const = default;
};

// Repeats the three fields of `Start`, with the same optional period, so a change to how an agent
// is started usually concerns this record and `Fork` as well.
struct Revive {
  std::string id;
  std::optional<std::uint64_t> period;
  bool pulse_psyche = false;

  static constexpr CommandInfo info{
      .name = "revive", .variant = "Revive", .about = "Revive a live agent"};
  // The help for `pulse_psyche` sends the reader to `Start` for the explanation, so that text has
  // to stay there.
  static constexpr auto fields() {
    return std::tuple{
        field(&Revive::id, Arg("id")),
        field(&Revive::period, Arg("period").long_option()),
        field(&Revive::pulse_psyche,
              Arg("pulse_psyche").long_option().help("260523-648: see LiveCommands::Start")),
    };
  }
  bool operator==(const Revive&) const = default;
};

// The single id is a plain string, so the command does not parse without it.
struct BootSpine {
  std::string id;

  static constexpr CommandInfo info{
      .name = "boot-spine", .variant = "BootSpine", .about = "Start the Spine supervisor"};
  static constexpr auto fields() {
    return std::tuple{
        field(&BootSpine::id, Arg("id")),
    };
  }
  bool operator==(const BootSpine&) const = default;
};

// `has_psyche` is optional text rather than a flag: it holds whatever word was typed, and the
// grammar does not check it for a yes or no.
struct Signoff {
  std::string id;
  std::optional<std::string> has_psyche;
  std::optional<std::string> message;

  static constexpr CommandInfo info{
      .name = "signoff", .variant = "Signoff", .about = "Graceful signoff with INIT_SIGNOFF"};
  // The required id comes before the optional positional, so one word alone always fills `id`. For
  // example, `live signoff waffle yes -m bye` gives id "waffle", has_psyche "yes" and message
  // "bye".
  static constexpr auto fields() {
    return std::tuple{
        field(&Signoff::id, Arg("id")),
        field(&Signoff::has_psyche, Arg("has_psyche")),
        field(&Signoff::message, Arg("message").long_option().short_option('m').help(
                                     "Optional final commune message bundled with signoff")),
    };
  }
  bool operator==(const Signoff&) const = default;
};

struct AmendSignoff {
  std::string self_id;
  // Words stay separate elements and are not joined: `live amend-signoff waffle two words` gives
  // {"two", "words"}. The list is not required, so it may be empty.
  std::vector<std::string> message;

  static constexpr CommandInfo info{
      .name = "amend-signoff",
      .variant = "AmendSignoff",
      .about = "Amend Psyche context after signoff with additional notes"};
  // The trailing argument has to remain last, because it collects the words that follow `self_id`.
  static constexpr auto fields() {
    return std::tuple{
        field(&AmendSignoff::self_id, Arg("self_id")),
        field(&AmendSignoff::message, Arg("message").trailing()),
    };
  }
  bool operator==(const AmendSignoff&) const = default;
};

// The two ids are plain texts to the grammar. The conditions in their help, an existing source and
// an unused new id, are not checked by this table and concern whoever runs the record.
struct Fork {
  std::string src;
  std::string new_id;
  std::optional<std::uint64_t> period;
  bool pulse_psyche = false;

  static constexpr CommandInfo info{
      .name = "fork",
      .variant = "Fork",
      .about =
          "Fork an existing live agent's psyche state to a new ID and start it. Copies "
          "{src}.md and {src}-memformat.xml from psyche_dir, then runs `live start "
          "<new_id>`. Both ids are validated against id_validate regex"};
  // The source comes first and the new id second, both positional. Reversing them would still
  // parse and would fork in the wrong direction.
  static constexpr auto fields() {
    return std::tuple{
        field(&Fork::src,
              Arg("src").help(
                  "Source agent ID — must have an existing context file in psyches/tracked/")),
        field(&Fork::new_id,
              Arg("new_id").help("New agent ID — must not already have an kivery perch")),
        field(&Fork::period, Arg("period").long_option()),
        field(&Fork::pulse_psyche,
              Arg("pulse_psyche").long_option().help("260523-648: see LiveCommands::Start")),
    };
  }
  bool operator==(const Fork&) const = default;
};

// Presence of `resolve` selects the kind of spec, so it is an optional: absent asks for the auto,
// pick or prompt-new form, and a given name for the resolve form.
struct PickSpec {
  std::optional<std::string> resolve;

  static constexpr CommandInfo info{
      .name = "pick-spec",
      .variant = "PickSpec",
      .about =
          "Build an AskUserQuestion-ready JSON spec for /qrx:live no-arg picker. Without "
          "--resolve, emits an `auto`/`pick`/`prompt-new` spec based on project-local repo "
          "history. With --resolve <name>, emits a `resolve` spec describing cross-repo "
          "collision state for that name"};
  static constexpr auto fields() {
    return std::tuple{
        field(&PickSpec::resolve,
              Arg("resolve").long_option().help(
                  "Resolve a user-typed agent name against project + kivery state. When set, "
                  "output kind is \"resolve\" instead of auto/pick/prompt-new")),
    };
  }
  bool operator==(const PickSpec&) const = default;
};

}  // namespace live

// The period a live agent runs at: the given one, else kDefaultPeriod.
constexpr std::uint64_t effective_period(std::optional<std::uint64_t> period) {
  // Only an absent period is replaced: none gives 480 and 60 stays 60, while an explicit 0 stays
  // 0.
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
  static std::span<const kiv::argparse::Command> declare_subcommands();
  // Takes the chosen subcommand out of `live`'s matches and converts it.
  static kiv::argparse::Result<LiveCommands> from_matches(kiv::argparse::Matches& matches);
};

// The `live` command itself: it only holds the chosen subcommand.
struct Live {
  // A default-constructed `Live` holds a `Start` with an empty id, because a variant starts out
  // with its first alternative. Moving `Start` from the front of the list would change that.
  LiveCommands command;

  static constexpr CommandInfo info{.name = "live",
                                    .variant = "Live",
                                    .about = "Live agent subcommands",
                                    .subcommand_required = true,
                                    .help_on_empty = true};
  // `LiveCommands` is a set of commands and has no `FieldType`, so it goes in through
  // `nested_commands` instead of `field`.
  static constexpr auto fields() { return std::tuple{nested_commands(&Live::command)}; }
  // Two records are equal when they hold the same subcommand and its fields are equal.
  bool operator==(const Live&) const = default;
};

}  // namespace kiv::cli
