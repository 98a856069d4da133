// One walk over every command table: the names, ids, defaults and groups
// that the records and the declared tree must agree on.
#include <charconv>
#include <cstdint>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "kiv/argparse/command.h"
#include "kiv/cli/parse.h"
#include "kiv/harness.h"
#include "tables/live_tables.h"
#include "tables/maintenance_tables.h"
#include "tables/messaging_tables.h"
#include "tables/record_table.h"

// The size of kiv's grammar: adding or dropping a command is a decision.
static_assert(std::variant_size_v<kiv::cli::Commands::Alternatives> == 31);
// The commands under live are counted apart from the top-level ones, where live itself counts as
// one.
static_assert(std::variant_size_v<kiv::cli::LiveCommands::Alternatives> == 15);

namespace {

// `_echo-commune` -> `EchoCommune`.
std::string variant_name_of(std::string_view command) {
  // Only one leading underscore is dropped; it marks the command name and has no place in the
  // variant name.
  if (command.starts_with('_')) command.remove_prefix(1);
  std::string name;
  bool upper = true;
  for (char c : command) {
    if (c == '-') {
      upper = true;
      continue;
    }
    // The shift to upper case is plain ASCII arithmetic, so the first character of each word must
    // be a lowercase letter. For psyche-wrapper, p and w are raised and the hyphen is skipped,
    // which gives PsycheWrapper.
    name += upper ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return name;
}

bool is_lower_snake_case(std::string_view id) {
  // The first character must be a letter and the last must not be an underscore; the loop below
  // handles what lies between.
  if (id.empty() || id.front() < 'a' || id.front() > 'z' || id.back() == '_') return false;
  char previous = '\0';
  for (char c : id) {
    const bool word_char = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // An underscore passes only if the character before it was not one, so session_uuid is
    // accepted and a__b fails at its second underscore.
    if (!word_char && !(c == '_' && previous != '_')) return false;
    previous = c;
  }
  return true;
}

// Only required values take a default; a default on a flag, an optional or
// a list would contradict its field type.
template <class T>
bool default_parses_as(std::string_view text) {
  // Any text is a valid string, so a default on a string field cannot fail here.
  if constexpr (std::is_same_v<T, std::string>) {
    return true;
  } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::uint32_t>) {
    // Parsing into the field's own type applies its range, so 4294967296 is accepted for
    // std::uint64_t and fails for std::uint32_t.
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use and still reports success, so "12x" is
    // caught only by comparing ptr with the end.
    return !text.empty() && error == std::errc{} && ptr == end;
  } else {
    // Every other field type lands here, so a default on one of them is reported whatever its text
    // is.
    return false;
  }
}

// Goes on past a failure to the next record, as each check here does.
template <class Record>
void check_record(const kiv::argparse::Command& declared) {
  using Table = kiv::cli::detail::RecordTable<Record>;
  // The name is attached to each failure below, which would otherwise not say which of the many
  // records it concerns.
  const kiv::harness::Context record("record", Table::info.name);
  kiv::harness::check_eq(declared.name(), Table::info.name);
  // The variant name is written in the table and also derived from the command name, so a
  // misspelling on either side shows up.
  kiv::harness::check_eq(Table::info.variant, variant_name_of(Table::info.name));

  // The set finds repeated ids, while the vector keeps the order of declaration for the comparison
  // with the group's members further down.
  std::set<std::string_view> ids;
  std::vector<std::string_view> ordered_ids;
  for (const kiv::argparse::Arg& arg : declared.arg_list()) {
    KIV_CONTEXT(arg.id());
    if (!ids.insert(arg.id()).second) kiv::harness::add_failure("duplicate id");
    KIV_CHECK(is_lower_snake_case(arg.id()));
    ordered_ids.push_back(arg.id());
  }

  // The lambda is generic because each field has its own type. Entries without an arg member are
  // passed over, and the type of the record member, stripped of reference and const, decides how
  // the default is parsed.
  const auto check_default = [](const auto& f) {
    if constexpr (requires { f.arg; }) {
      using T = std::remove_cvref_t<decltype(std::declval<Record&>().*f.member)>;
      if (f.arg.has_default() && !default_parses_as<T>(f.arg.default_text())) {
        kiv::harness::add_failure(std::string(f.arg.id()) + " defaults to " +
                                  std::string(f.arg.default_text()) +
                                  ", which its field type does not take");
      }
    }
  };
  // The fold over the comma operator visits the fields one by one, each with its own type.
  std::apply([&](const auto&... f) { (check_default(f), ...); }, Table::fields());

  // A record without fields must have no group at all, and the checks below would not apply to it.
  constexpr bool kHasFields = std::tuple_size_v<decltype(Table::fields())> != 0;
  if (!kHasFields) {
    KIV_CHECK(declared.group_list().empty());
    return;
  }
  kiv::harness::check_eq(declared.group_list().size(), 1u);
  // check_eq reports a failure and goes on, so this return is what keeps front() from being called
  // on an empty list.
  if (declared.group_list().size() != 1) return;
  const kiv::argparse::Group& group = declared.group_list().front();
  kiv::harness::check_eq(group.id(), Table::info.variant);
  const std::span<const std::string_view> members = group.member_ids();
  // Order counts in this comparison: the group must list the ids exactly as the arguments are
  // declared, not merely the same set.
  kiv::harness::check_eq(std::vector<std::string_view>(members.begin(), members.end()),
                         ordered_ids);
  KIV_CHECK(group.allows_multiple());
  KIV_CHECK(!group.is_required());
}

template <class... Records>
void check_set(std::span<const kiv::argparse::Command> declared,
               std::variant<Records...>* /*tag*/) {
  // This must end the test on a mismatch, because the fold below indexes declared once for each
  // record type and would run past its end if there were fewer commands. The pointer parameter
  // serves only to deduce the record types; it is passed as null and not read.
  kiv::harness::require_eq(declared.size(), sizeof...(Records));
  // The comma fold runs from left to right, so the index pairs the first record type with the
  // first command and so on. A command out of order therefore fails the name check of its record.
  std::size_t i = 0;
  (check_record<Records>(declared[i++]), ...);
}

std::vector<std::string_view> names_of(std::span<const kiv::argparse::Command> commands) {
  std::vector<std::string_view> names;
  for (const kiv::argparse::Command& command : commands) names.push_back(command.name());
  return names;
}

// The result refers to an entry of the root's own list and is not a copy, so callers keep the root
// in a local variable while they use it.
const kiv::argparse::Command& live_of(const kiv::argparse::Command& root) {
  for (const kiv::argparse::Command& command : root.subcommand_list())
    if (command.name() == "live") return command;
  // A tree without live leaves nothing to return, so the exception ends the calling test.
  throw std::logic_error("no live command");
}

const kiv::harness::Registered every_record =
    kiv::harness::test("command_tables::every_record_agrees_with_its_declaration", [] {
      const kiv::argparse::Command root = kiv::cli::Cli::command_tree();
      // The null pointer only carries the variant type, from which check_set takes the list of
      // records.
      check_set(root.subcommand_list(), static_cast<kiv::cli::Commands::Alternatives*>(nullptr));
      check_set(live_of(root).subcommand_list(),
                static_cast<kiv::cli::LiveCommands::Alternatives*>(nullptr));
    });

const kiv::harness::Registered fixed_order =
    kiv::harness::test("command_tables::commands_are_declared_in_their_fixed_order", [] {
      const kiv::argparse::Command root = kiv::cli::Cli::command_tree();
      // The whole list is compared in order, so adding, dropping or moving a command means
      // changing this list as well as the count at the top.
      kiv::harness::check_eq(names_of(root.subcommand_list()),
                             std::vector<std::string_view>{"setup",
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
                                                           "_echo-commune"});
      kiv::harness::check_eq(names_of(live_of(root).subcommand_list()),
                             std::vector<std::string_view>{
                                 "start", "stop", "list", "commune", "pulse-wait", "list-psyches",
                                 "psyche-download", "clear-psyche", "suppress-drift", "revive",
                                 "boot-spine", "signoff", "amend-signoff", "fork", "pick-spec"});
      // The names come from the declared tree, so the separate lookup is_top_level_command cannot
      // fall behind it unnoticed.
      for (std::string_view name : names_of(root.subcommand_list())) {
        KIV_CONTEXT(name);
        KIV_CHECK(kiv::cli::Commands::is_top_level_command(name));
      }
      // None of these is a top-level name in the list above. Some are near misses: Setup differs
      // in case, psyche-wrapper lacks its underscore, and start exists only under live.
      for (std::string_view name : {"deliver", "ask", "help", "Setup", "psyche-wrapper", "start"}) {
        KIV_CONTEXT(name);
        KIV_CHECK(!kiv::cli::Commands::is_top_level_command(name));
      }
    });

// The root and `live` carry member-less groups of their own.
const kiv::harness::Registered member_less_groups =
    kiv::harness::test("command_tables::root_and_live_groups_have_no_members", [] {
      const kiv::argparse::Command root = kiv::cli::Cli::command_tree();
      // The size is required and not just checked, because front() on the next line needs an
      // entry.
      kiv::harness::require_eq(root.group_list().size(), 1u);
      kiv::harness::check_eq(root.group_list().front().id(), "Cli");
      KIV_CHECK(root.group_list().front().member_ids().empty());
      const kiv::argparse::Command& live = live_of(root);
      // The same holds for live: its group must exist before its id and members can be read.
      kiv::harness::require_eq(live.group_list().size(), 1u);
      kiv::harness::check_eq(live.group_list().front().id(), "Live");
      KIV_CHECK(live.group_list().front().member_ids().empty());
    });

}  // namespace
