// `Commands`: the top-level commands of kiv, in their top-level order.
// That order is the help listing's order, the order in which a chosen name is
// compared, and the order of the variant's alternatives; it is written here
// once.
#pragma once

#include <span>
#include <string_view>
#include <variant>

#include "kiv/argparse/command.h"
#include "kiv/argparse/matches.h"
#include "kiv/argparse/result.h"
#include "kiv/cli/live_commands.h"
#include "kiv/cli/maintenance_commands.h"
#include "kiv/cli/messaging_commands.h"

namespace kiv::cli {

struct Commands
    : std::variant<Setup, Poll, Send, Ring, List, Whoami, Stop, CleanupSession, PlxSetup, Reboot,
                   Signoff, Stash, Reply, SessionResume, PluginSessionStart, SyncPullAsync,
                   PsycheSyncSetup, Live, NewAlarm, VersionRemind, HookSubagentStart,
                   HookSubagentStop, ListWorking, PsycheWrapper, SpineWrapper, TouchWrapper,
                   HookCheck, HookIdle, HookPrompt, Doctor, EchoCommune> {
  using Alternatives = variant;
  using Alternatives::Alternatives;

  // The declarations of the commands, in top-level order.
  static std::span<const kiv::argparse::Command> declare_subcommands();
  // True for one of their names (not an alias, not `help`).
  static bool is_top_level_command(std::string_view name);
  // Takes the chosen subcommand out of the root's matches and converts it.
  static kiv::argparse::Result<Commands> from_matches(kiv::argparse::Matches& matches);
};

}  // namespace kiv::cli
