// Messaging and perch commands: register, poll, send, ring, list and stop
// perches, session start and resume hooks, sync setup, diagnostics, and the
// hidden deprecated forms that still parse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "cli/record_table.h"

namespace cli {

// `setup` takes two positionals, `id` and then `mode`, which may be left out. Both go back onto a
// rebuilt command line even when `mode` was defaulted: `setup a` comes out as `setup a listen`.
struct Setup {
  std::string id;
  // Empty in a default-constructed record; `listen` comes from the table on parsing.
  std::string mode;

  static constexpr CommandInfo info{
      .name = "setup", .variant = "Setup", .about = "Register a perch (listener inbox)"};
  static constexpr auto fields() {
    return std::tuple{
        field(&Setup::id, Arg("id")),
        field(&Setup::mode, Arg("mode").default_value("listen")),
    };
  }
  bool operator==(const Setup&) const = default;
};

// Rebuilding the words of `poll a --once` gives `poll --timeout 500 --once a listen`: options and
// flags come first in table order, positionals last. Defaults are written out, while false flags
// and absent optionals are dropped.
struct Poll {
  std::string id;
  std::string mode;
  bool setup = false;
  bool live = false;
  bool psyche = false;
  // A record built directly starts at 0; the 500 is the table's default and applies only when
  // parsing.
  std::uint64_t timeout = 0;
  // Absent means the option was not given; `append_value_words` then writes no word for it, so
  // absence survives a round trip.
  std::optional<std::string> session_id;
  std::optional<std::uint64_t> pulse_interval;
  std::optional<std::string> parent;
  bool once = false;

  static constexpr CommandInfo info{
      .name = "poll", .variant = "Poll", .about = "Poll for incoming messages"};
  // Order matters: conversion stops at the first failing field, and the diagnostic text, option
  // words and positionals follow it too. The help for `timeout` repeats its default, so the two
  // must change together.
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
  bool operator==(const Poll&) const = default;
};

// TODO(transcription): Send .. PsycheSyncSetup, Doctor

}  // namespace cli
