// One walk over every command table: the names, ids, defaults and groups
// that the records and the declared tree must agree on.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "kiv/argparse/command.h"
#include "kiv/cli/parse.h"
#include "kiv/cli/record_table.h"
#include "tables/live_tables.h"
#include "tables/maintenance_tables.h"
#include "tables/messaging_tables.h"

namespace cli_test {
namespace {

// `_echo-commune` -> `EchoCommune`.
std::string variant_name_of(std::string_view command) {
  if (command.starts_with('_')) command.remove_prefix(1);
  std::string name;
  bool upper = true;
  for (char c : command) {
    if (c == '-') {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return name;
}

bool is_lower_snake_case(std::string_view id) {
  if (id.empty() || id.front() < 'a' || id.front() > 'z' || id.back() == '_') return false;
  char previous = '\0';
  for (char c : id) {
    const bool word_char = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!word_char && !(c == '_' && previous != '_')) return false;
    previous = c;
  }
  return true;
}

// Only required values take a default; a default on a flag, an optional or
// a list would contradict its field type.
template <class T>
bool default_parses_as(std::string_view text) {
  if constexpr (std::is_same_v<T, std::string>) {
    return true;
  } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::uint32_t>) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc{} && ptr == end;
  } else {
    return false;
  }
}

template <class Record>
void check_record(const kiv::argparse::Command& declared) {
  SCOPED_TRACE(std::string(Record::info.name));
  EXPECT_EQ(declared.name(), Record::info.name);
  EXPECT_EQ(Record::info.variant, variant_name_of(Record::info.name));

  std::set<std::string_view> ids;
  std::vector<std::string_view> ordered_ids;
  for (const kiv::argparse::Arg& arg : declared.arg_list()) {
    EXPECT_TRUE(ids.insert(arg.id()).second) << "duplicate id " << arg.id();
    EXPECT_TRUE(is_lower_snake_case(arg.id())) << arg.id();
    ordered_ids.push_back(arg.id());
  }

  const auto check_default = [](const auto& f) {
    if constexpr (requires { f.arg; }) {
      using T = std::remove_cvref_t<decltype(std::declval<Record&>().*f.member)>;
      if (f.arg.has_default()) {
        EXPECT_TRUE(default_parses_as<T>(f.arg.default_text()))
            << f.arg.id() << " defaults to " << f.arg.default_text();
      }
    }
  };
  std::apply([&](const auto&... f) { (check_default(f), ...); }, Record::fields());

  constexpr bool kHasFields = std::tuple_size_v<decltype(Record::fields())> != 0;
  if (!kHasFields) {
    EXPECT_TRUE(declared.group_list().empty());
    return;
  }
  ASSERT_EQ(declared.group_list().size(), 1u);
  const kiv::argparse::Group& group = declared.group_list().front();
  EXPECT_EQ(group.id(), Record::info.variant);
  const std::span<const std::string_view> members = group.member_ids();
  EXPECT_EQ(std::vector<std::string_view>(members.begin(), members.end()), ordered_ids);
  EXPECT_TRUE(group.allows_multiple());
  EXPECT_FALSE(group.is_required());
}

template <class... Records>
void check_set(std::span<const kiv::argparse::Command> declared,
               std::variant<Records...>* /*tag*/) {
  ASSERT_EQ(declared.size(), sizeof...(Records));
  std::size_t i = 0;
  (check_record<Records>(declared[i++]), ...);
}

std::vector<std::string_view> names_of(std::span<const kiv::argparse::Command> commands) {
  std::vector<std::string_view> names;
  for (const kiv::argparse::Command& command : commands) names.push_back(command.name());
  return names;
}

const kiv::argparse::Command& live_of(const kiv::argparse::Command& root) {
  for (const kiv::argparse::Command& command : root.subcommand_list())
    if (command.name() == "live") return command;
  throw std::logic_error("no live command");
}

TEST(CommandTables, EveryRecordAgreesWithItsDeclaration) {
  const kiv::argparse::Command root = kiv::cli::Cli::command_tree();
  check_set(root.subcommand_list(), static_cast<kiv::cli::Commands::Alternatives*>(nullptr));
  check_set(live_of(root).subcommand_list(),
            static_cast<kiv::cli::LiveCommands::Alternatives*>(nullptr));
}

TEST(CommandTables, CommandsAreDeclaredInTheirFixedOrder) {
  const kiv::argparse::Command root = kiv::cli::Cli::command_tree();
  EXPECT_EQ(names_of(root.subcommand_list()), (std::vector<std::string_view>{"setup",
                                                                             "poll",
                                                                             "send",
                                                                             "ring",
                                                                             "list",
                                                                             "whoami",
                                                                             "stop",
                                                                             "cleanup-session",
                                                                             "plx-setup",
                                                                             "reboot",
                                                                             "signoff",
                                                                             "stash",
                                                                             "reply",
                                                                             "session-resume",
                                                                             "plugin-session-start",
                                                                             "sync-pull-async",
                                                                             "psyche-sync-setup",
                                                                             "live",
                                                                             "new-alarm",
                                                                             "version-remind",
                                                                             "hook-subagent-start",
                                                                             "hook-subagent-stop",
                                                                             "list-working",
                                                                             "_psyche-wrapper",
                                                                             "_spine-wrapper",
                                                                             "_touch-wrapper",
                                                                             "hook-check",
                                                                             "hook-idle",
                                                                             "hook-prompt",
                                                                             "doctor",
                                                                             "_echo-commune"}));
  EXPECT_EQ(names_of(live_of(root).subcommand_list()),
            (std::vector<std::string_view>{"start", "stop", "list", "commune", "pulse-wait",
                                           "list-psyches", "psyche-download", "clear-psyche",
                                           "suppress-drift", "revive", "boot-spine", "signoff",
                                           "amend-signoff", "fork", "pick-spec"}));
  for (std::string_view name : names_of(root.subcommand_list()))
    EXPECT_TRUE(kiv::cli::Commands::is_top_level_command(name)) << name;
  for (std::string_view name : {"deliver", "ask", "help", "Setup", "psyche-wrapper", "start"})
    EXPECT_FALSE(kiv::cli::Commands::is_top_level_command(name)) << name;
}

// The root and `live` carry member-less groups of their own.
TEST(CommandTables, RootAndLiveGroupsHaveNoMembers) {
  const kiv::argparse::Command root = kiv::cli::Cli::command_tree();
  ASSERT_EQ(root.group_list().size(), 1u);
  EXPECT_EQ(root.group_list().front().id(), "Cli");
  EXPECT_TRUE(root.group_list().front().member_ids().empty());
  const kiv::argparse::Command& live = live_of(root);
  ASSERT_EQ(live.group_list().size(), 1u);
  EXPECT_EQ(live.group_list().front().id(), "Live");
  EXPECT_TRUE(live.group_list().front().member_ids().empty());
}

}  // namespace
}  // namespace cli_test
