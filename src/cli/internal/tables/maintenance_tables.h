// The tables of the alarm, hook, wrapper and maintenance commands (the
// records are in kiv/cli/maintenance_commands.h): each command's RecordTable,
// its info and then its fields, one row per argument, in argument order.
// Included by the grammar (grammar.cpp), which builds the tree, the
// conversion, the text and the command lines from them.
#pragma once

#include <tuple>

#include "kiv/cli/maintenance_commands.h"
#include "tables/table.h"

namespace kiv::cli::detail {

template <>
struct RecordTable<NewAlarm> {
  static constexpr CommandInfo info{
      .name = "new-alarm",
      .variant = "NewAlarm",
      .about =
          "Schedule a one-shot timed reminder. The Self listener owns firing (relocated under "
          "$KIV in Phase 18.7)"};
  static constexpr auto fields() {
    return std::tuple{
        field(&NewAlarm::self_id, Arg("self_id")),
        field(&NewAlarm::time_spec, Arg("time_spec")),
        field(&NewAlarm::message_file,
              Arg("message_file")
                  .long_option()
                  .help("Optional path to a file whose contents are used as the alarm body. Takes "
                        "precedence over stdin when set. Positional message args still win over "
                        "both (MSYS-safe transports, D-14)")),
        field(&NewAlarm::message, Arg("message").trailing()),
    };
  }
};

template <>
struct RecordTable<VersionRemind> {
  static constexpr CommandInfo info{
      .name = "version-remind",
      .variant = "VersionRemind",
      .about =
          "DEPRECATED (hotfix-260517-6om): 'Remind me later' AUQ option removed in v1.10.12 "
          "due to infinite-loop risk (sentinel rollback → next Stop fires immediately → "
          "loop). Subcommand retained for any in-flight invocations from older block "
          "payloads; do NOT advertise. Future cleanup: full removal in a later milestone",
      .hidden = true};
  static constexpr auto fields() {
    return std::tuple{
        field(&VersionRemind::old,
              Arg("old").help("The previous version to roll the sentinel back to (e.g. "
                              "`1.10.9`). MUST match the `old` value from the "
                              "<qrx-version-changelog> block Claude received — the subcommand has "
                              "no way to infer it otherwise")),
    };
  }
};

template <>
struct RecordTable<HookSubagentStart> {
  static constexpr CommandInfo info{
      .name = "hook-subagent-start",
      .variant = "HookSubagentStart",
      .about = "Hidden: SubagentStart hook handler (reads stdin JSON)",
      .hidden = true};
  static constexpr auto fields() { return std::tuple{}; }
};

template <>
struct RecordTable<HookSubagentStop> {
  static constexpr CommandInfo info{.name = "hook-subagent-stop",
                                    .variant = "HookSubagentStop",
                                    .about = "Hidden: SubagentStop hook handler (reads stdin JSON)",
                                    .hidden = true};
  static constexpr auto fields() { return std::tuple{}; }
};

template <>
struct RecordTable<ListWorking> {
  static constexpr CommandInfo info{
      .name = "list-working", .variant = "ListWorking", .about = "List active working perches"};
  static constexpr auto fields() {
    return std::tuple{
        field(&ListWorking::self_id, Arg("self_id")),
    };
  }
};

template <>
struct RecordTable<PsycheWrapper> {
  static constexpr CommandInfo info{.name = "_psyche-wrapper",
                                    .variant = "PsycheWrapper",
                                    .about = "Hidden: Psyche wrapper loop (spawned by live start)",
                                    .hidden = true};
  static constexpr auto fields() {
    return std::tuple{
        field(&PsycheWrapper::self_id, Arg("self_id")),
        field(&PsycheWrapper::period, Arg("period")),
        field(&PsycheWrapper::gen, Arg("gen")),
        field(&PsycheWrapper::session_name, Arg("session_name")),
        field(&PsycheWrapper::pulse_psyche,
              Arg("pulse_psyche")
                  .default_value("0")
                  .help("260523-648: pulse-psyche gate passed as positional `\"1\"`/`\"0\"`. "
                        "Parsed via `arg == \"1\"` inside the dispatch arm. Trailing slot per "
                        "argv ordering `[wrapper, id, period, gen, session_name, pulse_psyche]`")),
    };
  }
};

template <>
struct RecordTable<SpineWrapper> {
  static constexpr CommandInfo info{.name = "_spine-wrapper",
                                    .variant = "SpineWrapper",
                                    .about = "Hidden: Spine wrapper loop (spawned by boot-spine)",
                                    .hidden = true};
  static constexpr auto fields() {
    return std::tuple{
        field(&SpineWrapper::spine_id, Arg("spine_id")),
        field(&SpineWrapper::touch_id, Arg("touch_id")),
    };
  }
};

template <>
struct RecordTable<TouchWrapper> {
  static constexpr CommandInfo info{
      .name = "_touch-wrapper",
      .variant = "TouchWrapper",
      .about = "Hidden: Touch health-check loop (spawned by Spine wrapper)",
      .hidden = true};
  static constexpr auto fields() {
    return std::tuple{
        field(&TouchWrapper::spine_id, Arg("spine_id")),
        field(&TouchWrapper::touch_id, Arg("touch_id")),
    };
  }
};

template <>
struct RecordTable<HookCheck> {
  static constexpr CommandInfo info{.name = "hook-check",
                                    .variant = "HookCheck",
                                    .about = "Hidden: PreToolUse hook handler (reads stdin JSON)",
                                    .hidden = true};
  static constexpr auto fields() { return std::tuple{}; }
};

template <>
struct RecordTable<HookIdle> {
  static constexpr CommandInfo info{
      .name = "hook-idle",
      .variant = "HookIdle",
      .about = "Hidden: Notification|idle_prompt hook handler (reads stdin JSON)",
      .hidden = true};
  static constexpr auto fields() { return std::tuple{}; }
};

template <>
struct RecordTable<HookPrompt> {
  static constexpr CommandInfo info{
      .name = "hook-prompt",
      .variant = "HookPrompt",
      .about = "Hidden: UserPromptSubmit hook handler (reads stdin JSON)",
      .hidden = true};
  static constexpr auto fields() { return std::tuple{}; }
};

template <>
struct RecordTable<EchoCommune> {
  static constexpr CommandInfo info{
      .name = "_echo-commune",
      .variant = "EchoCommune",
      .about =
          "Hidden: Echo commune handler (spawned by wrapper sentinel or Phase 29 trigger "
          "paths)",
      .hidden = true};
  static constexpr auto fields() {
    return std::tuple{
        field(&EchoCommune::force,
              Arg("force").long_option().help(
                  "Phase 29 D12: bypass cadence + sentinel gates (wrapper-side check). PRESERVES "
                  "the `KIV_ECHO_COMMUNE` recursion guard and the freshness invariant (no "
                  "`--resume`) unconditionally. Defaults to false so the existing Stop-hook and "
                  "cadence callers stay backward compatible")),
        field(&EchoCommune::forward_to_self,
              Arg("forward_to_self")
                  .long_option()
                  .help("Phase 29 D8: when true, the subprocess dual-dispatches the `<EVENT "
                        "type=\"echo_commune\" ...>` envelope to Self's inbox in addition to the "
                        "existing Psyche-bundle delivery. Defaults to false so cadence + "
                        "Stop-hook fires stay Psyche-only")),
        field(&EchoCommune::session_uuid, Arg("session_uuid")),
        field(&EchoCommune::self_id, Arg("self_id")),
        field(&EchoCommune::psyche_id, Arg("psyche_id")),
    };
  }
};

}  // namespace kiv::cli::detail
