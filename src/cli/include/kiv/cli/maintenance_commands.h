// Alarm, hook, wrapper and maintenance commands: alarms, the working list,
// the Claude Code hook handlers, and the background loops the tool starts.
//
// The records, plain aggregates: their members are their fields, in argument
// order. Each one's table is the grammar's, in internal/tables/maintenance_tables.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kiv::cli {

struct NewAlarm {
  std::string self_id;
  std::string time_spec;
  // Holds only the path as given. Whether the file exists and can be read is not settled by
  // parsing, so the code that uses the record has to deal with both.
  std::optional<std::filesystem::path> message_file;
  // Collects the remaining words as separate elements, so its entry has to stay last in fields().
  // The words `a T buy milk` give self_id `a`, time_spec `T` and a message of two elements, `buy`
  // and `milk`.
  std::vector<std::string> message;

  bool operator==(const NewAlarm&) const = default;
};

struct VersionRemind {
  std::string old;

  bool operator==(const VersionRemind&) const = default;
};

struct HookSubagentStart {
  bool operator==(const HookSubagentStart&) const = default;
};

struct HookSubagentStop {
  bool operator==(const HookSubagentStop&) const = default;
};

struct ListWorking {
  // Leaving the word out gives nullopt, which is not the same as passing an empty string. Test for
  // presence before reading it.
  std::optional<std::string> self_id;

  bool operator==(const ListWorking&) const = default;
};

// Started by `live start` with these words in this order.
struct PsycheWrapper {
  std::string self_id;
  // Sits directly before gen, and both are numbers, so a caller that swaps them still gets a valid
  // record with wrong values. The widths differ too: 5000000000 fits here but not in the 32-bit
  // gen.
  std::uint64_t period = 0;
  std::uint32_t gen = 0;
  std::string session_name;
  // Kept as text, not bool, and on only when it equals "1". A parsed record without this word
  // holds "0" and one built in code holds an empty string; both count as off, but they do not
  // compare equal.
  std::string pulse_psyche;

  bool operator==(const PsycheWrapper&) const = default;
};

struct SpineWrapper {
  std::string spine_id;
  std::string touch_id;

  bool operator==(const SpineWrapper&) const = default;
};

struct TouchWrapper {
  std::string spine_id;
  std::string touch_id;

  bool operator==(const TouchWrapper&) const = default;
};

struct HookCheck {
  bool operator==(const HookCheck&) const = default;
};

struct HookIdle {
  bool operator==(const HookIdle&) const = default;
};

struct HookPrompt {
  bool operator==(const HookPrompt&) const = default;
};

// The flags come first: the record's field order is the declaration order.
struct EchoCommune {
  // Both flags start false, so a caller that passes only the three ids gets the gated, Psyche-only
  // behaviour.
  bool force = false;
  bool forward_to_self = false;
  std::string session_uuid;
  std::string self_id;
  std::string psyche_id;

  bool operator==(const EchoCommune&) const = default;
};

}  // namespace kiv::cli
