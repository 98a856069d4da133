// The tables of the `live` branch (the records are in
// kiv/cli/live_commands.h): each command's info, then its fields, one row per
// argument, in argument order. Included by the grammar (grammar.cpp), which
// builds the tree, the conversion, the text and the command lines from them.
#pragma once

#include <tuple>

#include "kiv/cli/live_commands.h"
#include "tables/table.h"

namespace kiv::cli {

namespace live {

inline constexpr CommandInfo Start::info{
    .name = "start", .variant = "Start", .about = "Start a live agent"};
constexpr auto Start::fields() {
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

inline constexpr CommandInfo Stop::info{
    .name = "stop", .variant = "Stop", .about = "Stop a live agent or all live agents"};
constexpr auto Stop::fields() {
  return std::tuple{
      field(&Stop::id, Arg("id")),
      field(&Stop::all, Arg("all").long_option()),
  };
}

inline constexpr CommandInfo List::info{
    .name = "list",
    .variant = "List",
    .about =
        "List live agents. Default emits one terse line per agent (TAG:id). Pass "
        "--verbose for the full info.json dump and pending counts. Use --all to include "
        "offline, --offline for offline-only, --here to filter by current repo"};
constexpr auto List::fields() {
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

inline constexpr CommandInfo Commune::info{
    .name = "commune",
    .variant = "Commune",
    .about = "Send a communal update (reads message body from stdin)"};
constexpr auto Commune::fields() {
  return std::tuple{
      field(&Commune::self_id, Arg("self_id")),
  };
}

inline constexpr CommandInfo PulseWait::info{
    .name = "pulse-wait", .variant = "PulseWait", .about = "Wait for a pulse"};
constexpr auto PulseWait::fields() {
  return std::tuple{
      field(&PulseWait::seconds, Arg("seconds")),
  };
}

inline constexpr CommandInfo ListPsyches::info{
    .name = "list-psyches", .variant = "ListPsyches", .about = "List psyche processes"};
constexpr auto ListPsyches::fields() {
  return std::tuple{};
}

inline constexpr CommandInfo PsycheDownload::info{
    .name = "psyche-download", .variant = "PsycheDownload", .about = "Download psyche state"};
constexpr auto PsycheDownload::fields() {
  return std::tuple{
      field(&PsycheDownload::self_id, Arg("self_id")),
  };
}

inline constexpr CommandInfo ClearPsyche::info{
    .name = "clear-psyche", .variant = "ClearPsyche", .about = "Clear psyche state"};
constexpr auto ClearPsyche::fields() {
  return std::tuple{
      field(&ClearPsyche::self_id, Arg("self_id")),
  };
}

inline constexpr CommandInfo SuppressDrift::info{
    .name = "suppress-drift",
    .variant = "SuppressDrift",
    .about =
        "Write a per-(self_id, project) drift suppression marker so future "
        "psyche-download invocations skip the same-project drift directive (D-09 \"Don't "
        "ask again\" option)"};
constexpr auto SuppressDrift::fields() {
  return std::tuple{
      field(&SuppressDrift::self_id, Arg("self_id")),
      field(&SuppressDrift::project, Arg("project")),
  };
}

inline constexpr CommandInfo Revive::info{
    .name = "revive", .variant = "Revive", .about = "Revive a live agent"};
constexpr auto Revive::fields() {
  return std::tuple{
      field(&Revive::id, Arg("id")),
      field(&Revive::period, Arg("period").long_option()),
      field(&Revive::pulse_psyche,
            Arg("pulse_psyche").long_option().help("260523-648: see LiveCommands::Start")),
  };
}

inline constexpr CommandInfo BootSpine::info{
    .name = "boot-spine", .variant = "BootSpine", .about = "Start the Spine supervisor"};
constexpr auto BootSpine::fields() {
  return std::tuple{
      field(&BootSpine::id, Arg("id")),
  };
}

inline constexpr CommandInfo Signoff::info{
    .name = "signoff", .variant = "Signoff", .about = "Graceful signoff with INIT_SIGNOFF"};
constexpr auto Signoff::fields() {
  return std::tuple{
      field(&Signoff::id, Arg("id")),
      field(&Signoff::has_psyche, Arg("has_psyche")),
      field(&Signoff::message, Arg("message").long_option().short_option('m').help(
                                   "Optional final commune message bundled with signoff")),
  };
}

inline constexpr CommandInfo AmendSignoff::info{
    .name = "amend-signoff",
    .variant = "AmendSignoff",
    .about = "Amend Psyche context after signoff with additional notes"};
constexpr auto AmendSignoff::fields() {
  return std::tuple{
      field(&AmendSignoff::self_id, Arg("self_id")),
      field(&AmendSignoff::message, Arg("message").trailing()),
  };
}

inline constexpr CommandInfo Fork::info{
    .name = "fork",
    .variant = "Fork",
    .about =
        "Fork an existing live agent's psyche state to a new ID and start it. Copies "
        "{src}.md and {src}-memformat.xml from psyche_dir, then runs `live start "
        "<new_id>`. Both ids are validated against id_validate regex"};
constexpr auto Fork::fields() {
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

inline constexpr CommandInfo PickSpec::info{
    .name = "pick-spec",
    .variant = "PickSpec",
    .about =
        "Build an AskUserQuestion-ready JSON spec for /qrx:live no-arg picker. Without "
        "--resolve, emits an `auto`/`pick`/`prompt-new` spec based on project-local repo "
        "history. With --resolve <name>, emits a `resolve` spec describing cross-repo "
        "collision state for that name"};
constexpr auto PickSpec::fields() {
  return std::tuple{
      field(&PickSpec::resolve,
            Arg("resolve").long_option().help(
                "Resolve a user-typed agent name against project + kivery state. When set, "
                "output kind is \"resolve\" instead of auto/pick/prompt-new")),
  };
}

}  // namespace live

inline constexpr CommandInfo Live::info{.name = "live",
                                        .variant = "Live",
                                        .about = "Live agent subcommands",
                                        .subcommand_required = true,
                                        .help_on_empty = true};
constexpr auto Live::fields() {
  return std::tuple{nested_commands(&Live::command)};
}

}  // namespace kiv::cli
