// Alarm, hook, wrapper and maintenance commands: alarms, the working list,
// the Claude Code hook handlers, and the background loops the tool starts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cli/record_table.h"

namespace cli {

// TODO(transcription): NewAlarm .. EchoCommune

}  // namespace cli
