// Declaration of one argument: a positional, an option or a flag.
//
// An `Arg` is a literal type built by a chain of named settings, so a grammar
// is constant data:
//
//   constexpr auto timeout = kiv::argparse::Arg("timeout")
//                                .long_option()
//                                .value_kind(kiv::argparse::kinds::U64)
//                                .default_value("500")
//                                .help("TCP accept timeout in milliseconds");
//
// Every text an `Arg` holds is a `std::string_view` into constant storage
// (string literals); nothing is copied or allocated when a tree is built.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kiv/argparse/detail/tree_defect.h"
#include "kiv/argparse/value_kind.h"

namespace kiv::argparse {

// How repeated occurrences are stored.
enum class Action : std::uint8_t {
  Set,      // one value; a second occurrence is ConflictingArguments
  Append,   // every value, in command-line order
  SetTrue,  // a flag: true when present; a second occurrence is ConflictingArguments
};

class Arg {
 public:
  static constexpr std::size_t kMaxConflicts = 4;

  // `id` is the key under which parse matches hold the argument's values.
  constexpr explicit Arg(std::string_view id) : id_(id) {}

  // --- settings, each returning the changed copy --------------------------

  // Makes the argument an option named `--name`.
  constexpr Arg long_option(std::string_view name) const {
    // An empty name would silently make the argument positional.
    if (name.empty() || name.front() == '-' || name.find('=') != std::string_view::npos)
      detail::tree_defect({}, id_,
                          "a long option name must be non-empty, without '=' or a leading '-'");
    Arg a = *this;
    a.long_name_ = name;
    a.long_from_id_ = false;
    return a;
  }
  // Makes the argument an option whose long name is the id with every '_'
  // turned into '-' (`session_id` -> `--session-id`).
  constexpr Arg long_option() const {
    Arg a = *this;
    a.long_name_ = {};
    a.long_from_id_ = true;
    return a;
  }
  // Adds `-c` (also makes the argument an option).
  constexpr Arg short_option(char letter) const {
    const bool alnum = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z') ||
                       (letter >= '0' && letter <= '9');
    if (!alnum) detail::tree_defect({}, id_, "a short option must be an ASCII letter or digit");
    Arg a = *this;
    a.short_name_ = letter;
    return a;
  }
  // The name help and usage show for the value; when unset, the id in upper case.
  constexpr Arg value_name(std::string_view name) const {
    Arg a = *this;
    a.value_name_ = name;
    return a;
  }
  constexpr Arg help(std::string_view text) const {
    Arg a = *this;
    a.help_ = text;
    return a;
  }
  // The text matched as if given when the argument is absent.
  constexpr Arg default_value(std::string_view text) const {
    Arg a = *this;
    a.default_ = text;
    a.has_default_ = true;
    return a;
  }
  constexpr Arg required(bool yes = true) const {
    Arg a = *this;
    a.required_ = yes;
    return a;
  }
  constexpr Arg action(Action how) const {
    Arg a = *this;
    a.action_ = how;
    if (how == Action::SetTrue) a = a.value_kind(kinds::Flag);
    return a;
  }
  // What the value is read as (value_kind.h); Text unless set. A kind that
  // takes no value makes the argument a flag.
  constexpr Arg value_kind(const ValueKind& kind) const {
    Arg a = *this;
    a.kind_ = &kind;
    a.flag_ = !kind.takes_value;
    if (a.flag_) a.action_ = Action::SetTrue;
    return a;
  }
  // Takes one or more values per occurrence (positional: all that follow).
  constexpr Arg one_or_more() const {
    Arg a = *this;
    a.many_ = true;
    return a;
  }
  // Once the first value is matched, every later element is a value too,
  // even one that begins with '-'.
  constexpr Arg trailing() const {
    Arg a = *this;
    a.trailing_ = true;
    a.many_ = true;
    return a;
  }
  // The two arguments may not both be given; the check holds both ways.
  constexpr Arg conflicts_with(std::string_view other_id) const {
    if (conflict_count_ == kMaxConflicts)
      detail::tree_defect({}, id_, "more conflicts than Arg::kMaxConflicts");
    Arg a = *this;
    a.conflicts_[a.conflict_count_++] = other_id;
    return a;
  }

  // --- reading -------------------------------------------------------------

  constexpr std::string_view id() const { return id_; }
  constexpr bool is_positional() const {
    return long_name_.empty() && !long_from_id_ && short_name_ == '\0';
  }
  constexpr bool has_long_name() const { return !long_name_.empty() || long_from_id_; }
  // Empty when the long name derives from the id; see `long_option()`.
  constexpr std::string_view explicit_long_name() const { return long_name_; }
  constexpr bool long_name_from_id() const { return long_from_id_; }
  constexpr char short_name() const { return short_name_; }
  constexpr std::string_view explicit_value_name() const { return value_name_; }
  constexpr std::string_view help_text() const { return help_; }
  constexpr bool has_default() const { return has_default_; }
  constexpr std::string_view default_text() const { return default_; }
  constexpr bool is_required() const { return required_; }
  constexpr Action storage() const { return action_; }
  constexpr const ValueKind& kind() const { return *kind_; }
  constexpr bool is_flag() const { return flag_; }
  constexpr bool takes_many() const { return many_; }
  constexpr bool is_trailing() const { return trailing_; }
  constexpr std::size_t conflict_count() const { return conflict_count_; }
  constexpr std::string_view conflict(std::size_t i) const { return conflicts_[i]; }

  // True when `name` (without the leading "--") is this argument's long name.
  constexpr bool long_name_is(std::string_view name) const {
    if (!long_from_id_) return !long_name_.empty() && name == long_name_;
    if (name.size() != id_.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char expected = id_[i] == '_' ? '-' : id_[i];
      if (name[i] != expected) return false;
    }
    return true;
  }

 private:
  std::string_view id_;
  std::string_view long_name_{};
  std::string_view value_name_{};
  std::string_view help_{};
  std::string_view default_{};
  std::array<std::string_view, kMaxConflicts> conflicts_{};
  std::size_t conflict_count_ = 0;
  const ValueKind* kind_ = &kinds::Text;
  char short_name_ = '\0';
  bool long_from_id_ = false;
  bool has_default_ = false;
  bool required_ = false;
  bool many_ = false;
  bool trailing_ = false;
  bool flag_ = false;  // the kind takes no value; kept here for matching's loops
  Action action_ = Action::Set;
};

// "--session-id": how the option is written on a command line; empty for an
// argument without a long name.
std::string long_option_word(const Arg& arg);

}  // namespace kiv::argparse
