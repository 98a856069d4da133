// The tables of the `live` branch (the records are in
// kiv/cli/live_commands.h): each command's RecordTable, its info and then its
// fields, one row per argument, in argument order. Included by the grammar
// (grammar.cpp), which builds the tree, the conversion, the text and the
// command lines from them.
#pragma once

#include <tuple>

#include "kiv/cli/live_commands.h"
#include "tables/table.h"

namespace kiv::cli::detail {

template <>
struct RecordTable<live::Start> {
  static constexpr CommandInfo info{
      .name = "start", .variant = "Start", .about = "Start a live agent"};
  static constexpr auto fields() {
    return std::tuple{
        field(&live::Start::id, Arg("id")),
        field(&live::Start::period, Arg("period").long_option()),
        field(&live::Start::pulse_psyche,
              Arg("pulse_psyche")
                  .long_option()
                  .help("260523-648: when set, routine cadence wakes (PULSE_TRIGGER) invoke the "
                        "Psyche LLM resume turn. When unset (default), cadence wakes fire only the "
                        "echo-commune gate")),
    };
  }
};

template <>
struct RecordTable<live::Stop> {
  static constexpr CommandInfo info{
      .name = "stop", .variant = "Stop", .about = "Stop a live agent or all live agents"};
  static constexpr auto fields() {
    return std::tuple{
        field(&live::Stop::id, Arg("id")),
        field(&live::Stop::all, Arg("all").long_option()),
    };
  }
};

template <>
struct RecordTable<live::List> {
  static constexpr CommandInfo info{
      .name = "list",
      .variant = "List",
      .about =
          "List live agents. Default emits one terse line per agent (TAG:id). Pass "
          "--verbose for the full info.json dump and pending counts. Use --all to include "
          "offline, --offline for offline-only, --here to filter by current repo"};
  static constexpr auto fields() {
    return std::tuple{
        field(&live::List::all,
              Arg("all").long_option().help("Include offline live agents alongside online ones")),
        field(&live::List::offline,
              Arg("offline").long_option().conflicts_with("all").help(
                  "Show only offline live agents (mutually exclusive with --all)")),
        field(&live::List::here,
              Arg("here").long_option().help(
                  "Filter live agents by current-cwd repo-name overlap (project_history)")),
        field(&live::List::verbose,
              Arg("verbose").long_option().help(
                  "Show full per-agent info.json dump and pending count. Default emits one terse "
                  "`{TAG}:{id}` line per agent")),
    };
  }
};

template <>
struct RecordTable<live::Commune> {
  static constexpr CommandInfo info{
      .name = "commune",
      .variant = "Commune",
      .about = "Send a communal update (reads message body from stdin)"};
  static constexpr auto fields() {
    return std::tuple{
        field(&live::Commune::self_id, Arg("self_id")),
    };
  }
};

template <>
struct RecordTable<live::PulseWait> {
  static constexpr CommandInfo info{
      .name = "pulse-wait", .variant = "PulseWait", .about = "Wait for a pulse"};
  static constexpr auto fields() {
    return std::tuple{
        field(&live::PulseWait::seconds, Arg("seconds")),
    };
  }
};

template <>
struct RecordTable<live::ListPsyches> {
  static constexpr CommandInfo info{
      .name = "list-psyches", .variant = "ListPsyches", .about = "List psyche processes"};
  static constexpr auto fields() { return std::tuple{}; }
};

template <>
struct RecordTable<live::PsycheDownload> {
  static constexpr CommandInfo info{
      .name = "psyche-download", .variant = "PsycheDownload", .about = "Download psyche state"};
  static constexpr auto fields() {
    return std::tuple{
        field(&live::PsycheDownload::self_id, Arg("self_id")),
    };
  }
};

template <>
struct RecordTable<live::ClearPsyche> {
  static constexpr CommandInfo info{
      .name = "clear-psyche", .variant = "ClearPsyche", .about = "Clear psyche state"};
  static constexpr auto fields() {
    return std::tuple{
        field(&live::ClearPsyche::self_id, Arg("self_id")),
    };
  }
};

template <>
struct RecordTable<live::SuppressDrift> {
  static constexpr CommandInfo info{
      .name = "suppress-drift",
      .variant = "SuppressDrift",
      .about =
          "Write a per-(self_id, project) drift suppression marker so future "
          "psyche-download invocations skip the same-project drift directive (D-09 \"Don't "
          "ask again\" option)"};
  static constexpr auto fields() {
    return std::tuple{
        field(&live::SuppressDrift::self_id, Arg("self_id")),
        field(&live::SuppressDrift::project, Arg("project")),
    };
  }
};

template <>
struct RecordTable<live::Revive> {
  static constexpr CommandInfo info{
      .name = "revive", .variant = "Revive", .about = "Revive a live agent"};
  static constexpr auto fields() {
    return std::tuple{
        field(&live::Revive::id, Arg("id")),
        field(&live::Revive::period, Arg("period").long_option()),
        field(&live::Revive::pulse_psyche,
              Arg("pulse_psyche").long_option().help("260523-648: see LiveCommands::Start")),
    };
  }
};

template <>
struct RecordTable<live::BootSpine> {
  static constexpr CommandInfo info{
      .name = "boot-spine", .variant = "BootSpine", .about = "Start the Spine supervisor"};
  static constexpr auto fields() {
    return std::tuple{
        field(&live::BootSpine::id, Arg("id")),
    };
  }
};

template <>
struct RecordTable<live::Signoff> {
  static constexpr CommandInfo info{
      .name = "signoff", .variant = "Signoff", .about = "Graceful signoff with INIT_SIGNOFF"};
  static constexpr auto fields() {
    return std::tuple{
        field(&live::Signoff::id, Arg("id")),
        field(&live::Signoff::has_psyche, Arg("has_psyche")),
        field(&live::Signoff::message, Arg("message").long_option().short_option('m').help(
                                           "Optional final commune message bundled with signoff")),
    };
  }
};

template <>
struct RecordTable<live::AmendSignoff> {
  static constexpr CommandInfo info{
      .name = "amend-signoff",
      .variant = "AmendSignoff",
      .about = "Amend Psyche context after signoff with additional notes"};
  static constexpr auto fields() {
    return std::tuple{
        field(&live::AmendSignoff::self_id, Arg("self_id")),
        field(&live::AmendSignoff::message, Arg("message").trailing()),
    };
  }
};

template <>
struct RecordTable<live::Fork> {
  static constexpr CommandInfo info{
      .name = "fork",
      .variant = "Fork",
      .about =
          "Fork an existing live agent's psyche state to a new ID and start it. Copies "
          "{src}.md and {src}-memformat.xml from psyche_dir, then runs `live start "
          "<new_id>`. Both ids are validated against id_validate regex"};
  static constexpr auto fields() {
    return std::tuple{
        field(&live::Fork::src,
              Arg("src").help(
                  "Source agent ID — must have an existing context file in psyches/tracked/")),
        field(&live::Fork::new_id,
              Arg("new_id").help("New agent ID — must not already have an kivery perch")),
        field(&live::Fork::period, Arg("period").long_option()),
        field(&live::Fork::pulse_psyche,
              Arg("pulse_psyche").long_option().help("260523-648: see LiveCommands::Start")),
    };
  }
};

template <>
struct RecordTable<live::PickSpec> {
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
        field(&live::PickSpec::resolve,
              Arg("resolve").long_option().help(
                  "Resolve a user-typed agent name against project + kivery state. When set, "
                  "output kind is \"resolve\" instead of auto/pick/prompt-new")),
    };
  }
};

template <>
struct RecordTable<Live> {
  static constexpr CommandInfo info{.name = "live",
                                    .variant = "Live",
                                    .about = "Live agent subcommands",
                                    .subcommand_required = true,
                                    .help_on_empty = true};
  static constexpr auto fields() { return std::tuple{nested_commands(&Live::command)}; }
};

}  // namespace kiv::cli::detail
