// Alarm, hook, wrapper and maintenance commands: alarms, the working list,
// the Claude Code hook handlers, and the background loops the tool starts.
//
// The records; each one's table, its `info` and `fields()`, is in
// internal/tables/maintenance_tables.h (see record_table.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kiv/cli/record_table.h"

namespace kiv::cli {

struct NewAlarm {
  std::string self_id;
  std::string time_spec;
  std::optional<std::filesystem::path> message_file;
  std::vector<std::string> message;

  static const CommandInfo info;
  static constexpr auto fields();
  bool operator==(const NewAlarm&) const = default;
};

struct VersionRemind {
  std::string old;

  static const CommandInfo info;
  static constexpr auto fields();
  bool operator==(const VersionRemind&) const = default;
};

struct HookSubagentStart {
  static const CommandInfo info;
  static constexpr auto fields();
  bool operator==(const HookSubagentStart&) const = default;
};

struct HookSubagentStop {
  static const CommandInfo info;
  static constexpr auto fields();
  bool operator==(const HookSubagentStop&) const = default;
};

struct ListWorking {
  std::optional<std::string> self_id;

  static const CommandInfo info;
  static constexpr auto fields();
  bool operator==(const ListWorking&) const = default;
};

// Started by `live start` with these words in this order.
struct PsycheWrapper {
  std::string self_id;
  std::uint64_t period = 0;
  std::uint32_t gen = 0;
  std::string session_name;
  std::string pulse_psyche;

  static const CommandInfo info;
  static constexpr auto fields();
  bool operator==(const PsycheWrapper&) const = default;
};

struct SpineWrapper {
  std::string spine_id;
  std::string touch_id;

  static const CommandInfo info;
  static constexpr auto fields();
  bool operator==(const SpineWrapper&) const = default;
};

struct TouchWrapper {
  std::string spine_id;
  std::string touch_id;

  static const CommandInfo info;
  static constexpr auto fields();
  bool operator==(const TouchWrapper&) const = default;
};

struct HookCheck {
  static const CommandInfo info;
  static constexpr auto fields();
  bool operator==(const HookCheck&) const = default;
};

struct HookIdle {
  static const CommandInfo info;
  static constexpr auto fields();
  bool operator==(const HookIdle&) const = default;
};

struct HookPrompt {
  static const CommandInfo info;
  static constexpr auto fields();
  bool operator==(const HookPrompt&) const = default;
};

// The flags come first: the record's field order is the declaration order.
struct EchoCommune {
  bool force = false;
  bool forward_to_self = false;
  std::string session_uuid;
  std::string self_id;
  std::string psyche_id;

  static const CommandInfo info;
  static constexpr auto fields();
  bool operator==(const EchoCommune&) const = default;
};

}  // namespace kiv::cli
