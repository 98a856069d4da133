// Messaging and perch commands: register, poll, send, ring, list and stop
// perches, session start and resume hooks, sync setup, diagnostics, and the
// hidden deprecated forms that still parse.
//
// The records, plain aggregates: their members are their fields, in argument
// order. Each one's table is the grammar's, in internal/tables/messaging_tables.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kiv::cli {

struct Setup {
  std::string id;
  std::string mode;

  bool operator==(const Setup&) const = default;
};

struct Poll {
  std::string id;
  // Empty in a record built in code but "listen" in a parsed one where the word was left out. Code
  // that fills a Poll by hand has to set it.
  std::string mode;
  bool setup = false;
  bool live = false;
  bool psyche = false;
  // In milliseconds. The initial 0 is seen only in a record built in code; parsing without the
  // option gives 500, so the two are not interchangeable.
  std::uint64_t timeout = 0;
  std::optional<std::string> session_id;
  // In seconds, unlike timeout: 2000 here is 33 minutes 20 seconds, while a timeout of 2000 is 2
  // seconds. Absent means no interval was asked for, which is distinct from an explicit 0.
  std::optional<std::uint64_t> pulse_interval;
  // Changes where the perch's files land. With id `b` and parent `a` they go under
  // `kivery/a/nested/b/`, so whoever looks for this perch later needs the parent as well as the
  // id.
  std::optional<std::string> parent;
  bool once = false;

  bool operator==(const Poll&) const = default;
};

struct Send {
  std::string target;
  // The second positional word: `send a b` gives target `a` and from `b`. Message text typed after
  // the target would therefore be taken as the sender.
  std::optional<std::string> from;
  std::optional<std::string> reply_to;
  bool deferred = false;

  bool operator==(const Send&) const = default;
};

struct Ring {
  std::string target;
  std::optional<std::string> from;

  bool operator==(const Ring&) const = default;
};

struct List {
  bool all = false;
  bool offline = false;
  bool here = false;
  bool verbose = false;

  bool operator==(const List&) const = default;
};

struct Whoami {
  bool operator==(const Whoami&) const = default;
};

struct Stop {
  std::optional<std::string> id;
  bool all = false;

  bool operator==(const Stop&) const = default;
};

struct CleanupSession {
  // Parsing succeeds without a session id, so choosing the session in that case is left to the
  // handler.
  std::optional<std::string> session_id;

  bool operator==(const CleanupSession&) const = default;
};

struct PlxSetup {
  bool operator==(const PlxSetup&) const = default;
};

struct Reboot {
  // Optional for the parser; nullopt means no agent was named, not that every agent was meant.
  std::optional<std::string> id;

  bool operator==(const Reboot&) const = default;
};

struct Signoff {
  std::string id;
  std::optional<std::string> has_psyche;

  bool operator==(const Signoff&) const = default;
};

struct Stash {
  std::string id;
  std::optional<std::string> has_psyche;

  bool operator==(const Stash&) const = default;
};

struct Reply {
  std::string sender;
  std::optional<std::string> my_id;

  bool operator==(const Reply&) const = default;
};

struct SessionResume {
  bool operator==(const SessionResume&) const = default;
};

struct PluginSessionStart {
  bool operator==(const PluginSessionStart&) const = default;
};

struct SyncPullAsync {
  // Given by name, not by position, but unlike project it has neither an optional type nor a
  // default. An empty value in a record built in code therefore looks like any other string and is
  // not a marker for absence.
  std::string agent;
  std::optional<std::string> project;

  bool operator==(const SyncPullAsync&) const = default;
};

struct PsycheSyncSetup {
  // False selects the normal setup run; the same command with the flag turns sync off, so the
  // handler must check this before it starts any setup step.
  bool disable = false;

  bool operator==(const PsycheSyncSetup&) const = default;
};

// Declared here with its family; its top-level place is between hook-prompt
// and _echo-commune.
struct Doctor {
  // Repairs are opt-in. A plain `doctor` leaves this false, so code that removes stale perches or
  // registry entries has to depend on it.
  bool fix = false;

  bool operator==(const Doctor&) const = default;
};

}  // namespace kiv::cli
