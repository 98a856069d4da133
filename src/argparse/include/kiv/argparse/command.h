// Declaration of a command: its texts, settings, arguments and subcommands.
//
// A `Command` is a literal type that refers to arrays of arguments, groups
// and subcommands held elsewhere in constant storage, so a whole tree is
// constant data and "building" one costs nothing at run time:
//
//   constexpr kiv::argparse::Arg kStopArgs[] = {...};
//   constexpr kiv::argparse::Command kStop =
//       kiv::argparse::Command("stop").about("Stop a perch").args(kStopArgs);
//
// The invariants of the tree are checked by the settings that add arguments,
// groups and subcommands. In a constant expression a broken tree does not
// compile; at run time it stops the program with a message that names the
// command and the id (a programming defect, never a ParseError).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "kiv/argparse/arg.h"
#include "kiv/argparse/detail/tree_defect.h"

namespace kiv::argparse {

// A named set of argument ids. Groups of this parser allow several members at
// once and are not required, so they never make a command line fail and add
// nothing to usage or help; they document which arguments belong together.
class Group {
 public:
  constexpr explicit Group(std::string_view id) : id_(id) {}
  constexpr Group members(std::span<const std::string_view> ids) const {
    Group g = *this;
    g.members_ = ids;
    return g;
  }
  constexpr Group multiple(bool yes = true) const {
    Group g = *this;
    g.multiple_ = yes;
    return g;
  }
  constexpr Group required(bool yes = true) const {
    Group g = *this;
    g.required_ = yes;
    return g;
  }

  constexpr std::string_view id() const { return id_; }
  constexpr std::span<const std::string_view> member_ids() const { return members_; }
  constexpr bool allows_multiple() const { return multiple_; }
  constexpr bool is_required() const { return required_; }

 private:
  std::string_view id_;
  std::span<const std::string_view> members_{};
  bool multiple_ = true;
  bool required_ = false;
};

class Command {
 public:
  static constexpr std::size_t kMaxAliases = 4;

  constexpr explicit Command(std::string_view name) : name_(name) {}

  // --- settings ------------------------------------------------------------

  constexpr Command about(std::string_view text) const {
    Command c = *this;
    c.about_ = text;
    return c;
  }
  // Adds `-V`/`--version` to this command (not to its subcommands).
  constexpr Command version(std::string_view text) const {
    Command c = *this;
    c.version_ = text;
    c.check_args();  // -V and --version become reserved
    return c;
  }
  // A hidden alias: accepted in place of the name, never listed.
  constexpr Command alias(std::string_view name) const {
    if (alias_count_ == kMaxAliases)
      detail::tree_defect(name_, name, "more aliases than Command::kMaxAliases");
    Command c = *this;
    c.aliases_[c.alias_count_++] = name;
    return c;
  }
  constexpr Command hidden(bool yes = true) const {
    Command c = *this;
    c.hidden_ = yes;
    return c;
  }
  constexpr Command subcommand_required(bool yes = true) const {
    Command c = *this;
    c.subcommand_required_ = yes;
    return c;
  }
  // Given no arguments at all, the parse ends with HelpOnEmptyCommandLine.
  constexpr Command help_on_empty(bool yes = true) const {
    Command c = *this;
    c.help_on_empty_ = yes;
    return c;
  }
  constexpr Command args(std::span<const Arg> declared) const {
    Command c = *this;
    c.args_ = declared;
    c.check_args();
    c.own_implicit_values_ = 0;
    for (const Arg& a : declared)
      if (a.is_flag() || a.has_default()) ++c.own_implicit_values_;
    return c;
  }
  constexpr Command groups(std::span<const Group> declared) const {
    Command c = *this;
    c.groups_ = declared;
    c.check_args();
    return c;
  }
  constexpr Command subcommands(std::span<const Command> declared) const {
    Command c = *this;
    c.subcommands_ = declared.data();
    c.subcommand_count_ = declared.size();
    c.check_names();
    c.implicit_values_below_ = 0;
    for (const Command& sub : declared)
      if (sub.implicit_value_bound() > c.implicit_values_below_)
        c.implicit_values_below_ = sub.implicit_value_bound();
    return c;
  }

  // --- reading ---------------------------------------------------------------

  constexpr std::string_view name() const { return name_; }
  constexpr std::string_view about_text() const { return about_; }
  constexpr std::string_view version_text() const { return version_; }
  constexpr bool has_version() const { return !version_.empty(); }
  constexpr std::span<const std::string_view> aliases() const {
    return {aliases_.data(), alias_count_};
  }
  constexpr bool is_hidden() const { return hidden_; }
  constexpr bool requires_subcommand() const { return subcommand_required_; }
  constexpr bool shows_help_on_empty() const { return help_on_empty_; }
  constexpr std::span<const Arg> arg_list() const { return args_; }
  constexpr std::span<const Group> group_list() const { return groups_; }
  constexpr std::span<const Command> subcommand_list() const;
  constexpr bool has_subcommands() const { return subcommand_count_ != 0; }
  // The most values that defaults and absent flags can add to one parse: this
  // command's share plus the largest share of any path below it. The parser
  // sizes its one allocation with it.
  constexpr std::size_t implicit_value_bound() const {
    return own_implicit_values_ + implicit_values_below_;
  }
  // True for the name or one of the aliases.
  constexpr bool answers_to(std::string_view word) const {
    if (word == name_) return true;
    for (std::size_t i = 0; i < alias_count_; ++i)
      if (aliases_[i] == word) return true;
    return false;
  }

 private:
  constexpr void check_args() const;
  constexpr void check_names() const;

  std::string_view name_;
  std::string_view about_{};
  std::string_view version_{};
  std::array<std::string_view, kMaxAliases> aliases_{};
  std::size_t alias_count_ = 0;
  std::span<const Arg> args_{};
  std::span<const Group> groups_{};
  const Command* subcommands_ = nullptr;  // Command is incomplete here
  std::size_t subcommand_count_ = 0;
  std::size_t own_implicit_values_ = 0;
  std::size_t implicit_values_below_ = 0;
  bool hidden_ = false;
  bool subcommand_required_ = false;
  bool help_on_empty_ = false;
};

constexpr std::span<const Command> Command::subcommand_list() const {
  return {subcommands_, subcommand_count_};
}

// Within one command: unique argument ids, long names and short letters, none
// taken by the built-in -h/--help (or -V/--version where a version is set);
// group ids unique and distinct from argument ids; required positionals
// before optional ones; a many-valued or trailing positional last; every
// conflict names an argument of the same command; a flag is an option that
// takes no values; every default is a value of its argument's type; groups
// allow several members and are not required.
constexpr void Command::check_args() const {
  const auto long_names_equal = [](const Arg& a, const Arg& b) {
    if (!a.has_long_name() || !b.has_long_name()) return false;
    if (!a.long_name_from_id()) return b.long_name_is(a.explicit_long_name());
    if (!b.long_name_from_id()) return a.long_name_is(b.explicit_long_name());
    return a.id() == b.id();
  };
  const auto declares = [this](std::string_view id) {
    for (const Arg& a : args_)
      if (a.id() == id) return true;
    return false;
  };
  bool optional_positional_seen = false;
  bool last_positional_seen = false;
  for (std::size_t i = 0; i < args_.size(); ++i) {
    const Arg& arg = args_[i];
    if (arg.id().empty()) detail::tree_defect(name_, arg.id(), "empty argument id");
    if (arg.short_name() == 'h' || arg.long_name_is("help"))
      detail::tree_defect(name_, arg.id(), "-h and --help are the built-in help flag");
    if (has_version() && (arg.short_name() == 'V' || arg.long_name_is("version")))
      detail::tree_defect(name_, arg.id(), "-V and --version are the built-in version flag");
    if (arg.is_flag() != (arg.storage() == Action::SetTrue))
      detail::tree_defect(name_, arg.id(),
                          "a flag is stored with Action::SetTrue and nothing else");
    if (arg.is_flag() && (arg.is_positional() || arg.takes_many()))
      detail::tree_defect(name_, arg.id(), "a flag needs an option name and takes no values");
    if (arg.has_default() && !arg.kind().read(arg.default_text()).ok())
      detail::tree_defect(name_, arg.id(), "the default is not a value of the argument's type");
    for (std::size_t j = 0; j < i; ++j) {
      if (args_[j].id() == arg.id()) detail::tree_defect(name_, arg.id(), "duplicate argument id");
      if (long_names_equal(args_[j], arg))
        detail::tree_defect(name_, arg.id(), "duplicate long option name");
      if (arg.short_name() != '\0' && args_[j].short_name() == arg.short_name())
        detail::tree_defect(name_, arg.id(), "duplicate short option letter");
    }
    for (std::size_t k = 0; k < arg.conflict_count(); ++k)
      if (!declares(arg.conflict(k)))
        detail::tree_defect(name_, arg.conflict(k), "conflict names an undeclared argument");
    if (!arg.is_positional()) continue;
    if (last_positional_seen)
      detail::tree_defect(name_, arg.id(), "positional after a many-valued or trailing positional");
    if (arg.is_required() && !arg.has_default() && optional_positional_seen)
      detail::tree_defect(name_, arg.id(), "required positional after an optional one");
    if (!arg.is_required() || arg.has_default()) optional_positional_seen = true;
    if (arg.takes_many() || arg.is_trailing()) last_positional_seen = true;
  }
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    const Group& group = groups_[i];
    if (declares(group.id()))
      detail::tree_defect(name_, group.id(), "group id equals an argument id");
    for (std::size_t j = 0; j < i; ++j)
      if (groups_[j].id() == group.id())
        detail::tree_defect(name_, group.id(), "duplicate group id");
    for (std::string_view member : group.member_ids())
      if (!declares(member)) detail::tree_defect(name_, member, "group member is not an argument");
    // Groups only document; a setting that would make one fail is refused
    // rather than ignored.
    if (!group.allows_multiple() || group.is_required())
      detail::tree_defect(name_, group.id(),
                          "groups that are exclusive or required are not supported");
  }
}

// Within one command: subcommand names and aliases unique, and none of them
// "help", the built-in help subcommand.
constexpr void Command::check_names() const {
  const std::span<const Command> subs = subcommand_list();
  for (std::size_t i = 0; i < subs.size(); ++i) {
    if (subs[i].answers_to("help"))
      detail::tree_defect(name_, subs[i].name(), "\"help\" is the built-in help subcommand");
    for (std::size_t j = 0; j < i; ++j) {
      if (subs[j].answers_to(subs[i].name()))
        detail::tree_defect(name_, subs[i].name(), "duplicate subcommand name or alias");
      for (std::string_view alias : subs[i].aliases())
        if (subs[j].answers_to(alias))
          detail::tree_defect(name_, alias, "duplicate subcommand name or alias");
    }
    for (std::size_t a = 0; a < subs[i].aliases().size(); ++a)
      for (std::size_t b = 0; b < a; ++b)
        if (subs[i].aliases()[a] == subs[i].aliases()[b])
          detail::tree_defect(subs[i].name(), subs[i].aliases()[a], "duplicate alias");
  }
}

}  // namespace kiv::argparse
