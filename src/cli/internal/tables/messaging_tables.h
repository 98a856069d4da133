// The tables of the messaging and perch commands (the records are in
// kiv/cli/messaging_commands.h): each command's RecordTable, its info and
// then its fields, one row per argument, in argument order. Included by the
// grammar (grammar.cpp), which builds the tree, the conversion, the text and
// the command lines from them.
#pragma once

#include <tuple>

#include "kiv/cli/messaging_commands.h"
#include "tables/table.h"

namespace kiv::cli::detail {

template <>
struct RecordTable<Setup> {
  static constexpr CommandInfo info{
      .name = "setup", .variant = "Setup", .about = "Register a perch (listener inbox)"};
  static constexpr auto fields() {
    return std::tuple{
        field(&Setup::id, Arg("id")),
        field(&Setup::mode, Arg("mode").default_value("listen")),
    };
  }
};

template <>
struct RecordTable<Poll> {
  static constexpr CommandInfo info{
      .name = "poll", .variant = "Poll", .about = "Poll for incoming messages"};
  static constexpr auto fields() {
    return std::tuple{
        field(&Poll::id, Arg("id")),
        field(&Poll::mode, Arg("mode").default_value("listen")),
        field(&Poll::setup, Arg("setup").long_option()),
        field(&Poll::live, Arg("live").long_option()),
        field(&Poll::psyche, Arg("psyche").long_option()),
        field(&Poll::timeout, Arg("timeout").long_option().default_value("500").help(
                                  "TCP accept timeout in milliseconds (default: 500)")),
        field(
            &Poll::session_id,
            Arg("session_id")
                .long_option()
                .help("Use this session ID instead of generating one (accepts Claude Code UUID)")),
        field(&Poll::pulse_interval,
              Arg("pulse_interval")
                  .long_option()
                  .help("Pulse interval in seconds. Emit PULSE_TRIGGER and exit after this many "
                        "seconds with no message")),
        field(&Poll::parent,
              Arg("parent").long_option().help(
                  "Phase 25.4 D-01/D-02: explicit parent id for nested perch-path composition. "
                  "When set, perch-path writes (info.json, ready, status, inbox/) land under "
                  "`kivery/<parent>/nested/<id>/`. When omitted, behavior is unchanged (flat). "
                  "Passed by the Psyche wrapper at `src/live/wrapper/mod::poll_psyche`. See "
                  "`.planning/phases/25.4-.../25.4-CONTEXT.md` (D-02, D-04)")),
        field(&Poll::once,
              Arg("once").long_option().help(
                  "Exit after delivering one event (legacy one-shot mode for Bash fallback "
                  "callers). Default behavior is stream mode (long-running, one <EVENT> line per "
                  "delivery)")),
    };
  }
};

template <>
struct RecordTable<Send> {
  static constexpr CommandInfo info{.name = "send",
                                    .variant = "Send",
                                    .about = "Send a message to a target perch (fire-and-forget)",
                                    .alias = "deliver"};
  static constexpr auto fields() {
    return std::tuple{
        field(&Send::target, Arg("target")),
        field(&Send::from, Arg("from")),
        field(&Send::reply_to, Arg("reply_to").long_option().help("Reply to a sender")),
        field(&Send::deferred, Arg("deferred")
                                   .long_option()
                                   .help("Deferred delivery: spool only, no TCP wake. Hooks "
                                         "deliver on natural cadence")),
    };
  }
};

template <>
struct RecordTable<Ring> {
  static constexpr CommandInfo info{.name = "ring",
                                    .variant = "Ring",
                                    .about = "Send a message and wait for reply (alias: ask)",
                                    .alias = "ask"};
  static constexpr auto fields() {
    return std::tuple{
        field(&Ring::target, Arg("target")),
        field(&Ring::from, Arg("from")),
    };
  }
};

template <>
struct RecordTable<List> {
  static constexpr CommandInfo info{
      .name = "list",
      .variant = "List",
      .about =
          "List active perches. Default emits one terse line per agent (TAG:id). Pass "
          "--verbose for the full info.json dump and pending counts. Use --all to include "
          "offline, --offline for offline-only, --here to filter by current repo (matched "
          "via info.json.project_history overlap)"};
  static constexpr auto fields() {
    return std::tuple{
        field(&List::all,
              Arg("all").long_option().help("Include offline perches alongside online ones")),
        field(&List::offline, Arg("offline").long_option().conflicts_with("all").help(
                                  "Show only offline perches (mutually exclusive with --all)")),
        field(&List::here,
              Arg("here").long_option().help(
                  "Filter perches by current-cwd repo-name overlap (project_history)")),
        field(&List::verbose,
              Arg("verbose").long_option().help(
                  "Show full per-agent info.json dump and pending count. Default emits one terse "
                  "`{TAG}:{id}` line per agent")),
    };
  }
};

template <>
struct RecordTable<Whoami> {
  static constexpr CommandInfo info{.name = "whoami",
                                    .variant = "Whoami",
                                    .about = "Identify which active perch belongs to this session"};
  static constexpr auto fields() { return std::tuple{}; }
};

template <>
struct RecordTable<Stop> {
  static constexpr CommandInfo info{
      .name = "stop", .variant = "Stop", .about = "Stop a perch or all perches"};
  static constexpr auto fields() {
    return std::tuple{
        field(&Stop::id, Arg("id")),
        field(&Stop::all, Arg("all").long_option()),
    };
  }
};

template <>
struct RecordTable<CleanupSession> {
  static constexpr CommandInfo info{
      .name = "cleanup-session", .variant = "CleanupSession", .about = "Clean up a session"};
  static constexpr auto fields() {
    return std::tuple{
        field(&CleanupSession::session_id, Arg("session_id")),
    };
  }
};

template <>
struct RecordTable<PlxSetup> {
  static constexpr CommandInfo info{
      .name = "plx-setup", .variant = "PlxSetup", .about = "Set up PLX workflow"};
  static constexpr auto fields() { return std::tuple{}; }
};

template <>
struct RecordTable<Reboot> {
  static constexpr CommandInfo info{
      .name = "reboot", .variant = "Reboot", .about = "Reboot an agent"};
  static constexpr auto fields() {
    return std::tuple{
        field(&Reboot::id, Arg("id")),
    };
  }
};

template <>
struct RecordTable<Signoff> {
  static constexpr CommandInfo info{.name = "signoff",
                                    .variant = "Signoff",
                                    .about = "Deprecated: use `live signoff` instead",
                                    .hidden = true};
  static constexpr auto fields() {
    return std::tuple{
        field(&Signoff::id, Arg("id")),
        field(&Signoff::has_psyche, Arg("has_psyche")),
    };
  }
};

template <>
struct RecordTable<Stash> {
  static constexpr CommandInfo info{.name = "stash",
                                    .variant = "Stash",
                                    .about = "Deprecated: use signoff instead",
                                    .hidden = true};
  static constexpr auto fields() {
    return std::tuple{
        field(&Stash::id, Arg("id")),
        field(&Stash::has_psyche, Arg("has_psyche")),
    };
  }
};

template <>
struct RecordTable<Reply> {
  static constexpr CommandInfo info{.name = "reply",
                                    .variant = "Reply",
                                    .about = "Deprecated: use `send --reply-to` instead",
                                    .hidden = true};
  static constexpr auto fields() {
    return std::tuple{
        field(&Reply::sender, Arg("sender")),
        field(&Reply::my_id, Arg("my_id")),
    };
  }
};

template <>
struct RecordTable<SessionResume> {
  static constexpr CommandInfo info{
      .name = "session-resume", .variant = "SessionResume", .about = "Resume a session"};
  static constexpr auto fields() { return std::tuple{}; }
};

template <>
struct RecordTable<PluginSessionStart> {
  static constexpr CommandInfo info{
      .name = "plugin-session-start",
      .variant = "PluginSessionStart",
      .about = "Plugin SessionStart hook handler (env var injection + session-resume)"};
  static constexpr auto fields() { return std::tuple{}; }
};

template <>
struct RecordTable<SyncPullAsync> {
  static constexpr CommandInfo info{
      .name = "sync-pull-async",
      .variant = "SyncPullAsync",
      .about =
          "Phase 35: fire-and-forget pull for the UserPromptSubmit detached child. Always "
          "exits 0; silent on no-op (D-14). Not user-facing"};
  static constexpr auto fields() {
    return std::tuple{
        field(&SyncPullAsync::agent, Arg("agent").long_option()),
        field(&SyncPullAsync::project, Arg("project").long_option()),
    };
  }
};

template <>
struct RecordTable<PsycheSyncSetup> {
  static constexpr CommandInfo info{
      .name = "psyche-sync-setup",
      .variant = "PsycheSyncSetup",
      .about =
          "Phase 35: unified setup driver (auto + manual paths both route through here). "
          "Idempotent; safe to re-run"};
  static constexpr auto fields() {
    return std::tuple{
        field(&PsycheSyncSetup::disable,
              Arg("disable").long_option().help("Force-disable sync (D-19 user-driven hard stop)")),
    };
  }
};

template <>
struct RecordTable<Doctor> {
  static constexpr CommandInfo info{
      .name = "doctor", .variant = "Doctor", .about = "Run diagnostic checks on kiv/qrx health"};
  static constexpr auto fields() {
    return std::tuple{
        field(&Doctor::fix, Arg("fix").long_option().help(
                                "Auto-fix issues (clean stale perches, registry entries)")),
    };
  }
};

}  // namespace kiv::cli::detail
