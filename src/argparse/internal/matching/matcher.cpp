// Matching an argument vector against a command tree.
//
// The success path builds no strings and makes one allocation: a block of
// entries sized up front (one per remaining element, plus the implicit values
// the tree can add), shared by the matches of every level. Values stay views
// into the argument vector; numbers are converted once, here. Help, usage and
// error texts are only rendered when the parse ends with them.
//
// Completion reads the words before the cursor with the same matcher, so
// that what it offers follows the parser's reading of every word.
#include <cassert>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "concat.h"
#include "errors/match_errors.h"
#include "help/builtin_help.h"
#include "kiv/argparse/parser.h"
#include "matching/line_state.h"
#include "matching/match_entry.h"

namespace kiv::argparse {
namespace {

using detail::MatchEntry;
using MaybeError = std::optional<ParseError>;

// "-x", "--x" and "--", but not "-" alone, which is a value (standard input).
bool option_like(std::string_view word) {
  return word.size() > 1 && word.front() == '-';
}

// Parsing judges a whole command line. Completing reads the words before
// the cursor of a line still being typed (see line_state.h): it judges no
// value and no repetition, builds no error for an option word in error but
// passes over it, and knows subcommands by their visible names only.
enum class Mode : std::uint8_t { Parse, Complete };

class Matcher {
 public:
  Matcher(const Command& root, std::span<const std::string_view> argv, Mode mode)
      : root_(root), argv_(argv), command_(&root), mode_(mode) {
    const std::size_t capacity =
        (argv_.size() > 1 ? argv_.size() - 1 : 0) + root_.implicit_value_bound();
    if (capacity != 0) entries_ = std::make_shared<MatchEntry[]>(capacity);
    capacity_ = capacity;
    next_positional_ = find_positional(0);
  }

  Result<Matches> run() {
    if (MaybeError error = match_words()) return std::move(*error);
    if (MaybeError error = finish()) return std::move(*error);
    return detail::MatchesBuilder::root(std::move(entries_), count_, root_);
  }

  detail::LineState line_state() {
    if (match_words()) return {};
    const std::span<const Arg> args = command_->arg_list();
    detail::LineState state{.command = command_, .options_ended = options_ended_};
    if (next_positional_ < args.size()) state.positional = &args[next_positional_];
    if (help_target_ != nullptr) {
      state.help_target = help_target_;
    } else if (pending_ != nullptr) {
      state.value_of = pending_;
    } else if (trailing_) {
      state.value_of = state.positional;
    } else if (running_ != nullptr) {
      (running_->is_trailing() ? state.value_of : state.values_go_on) = running_;
    }
    return state;
  }

 private:
  MaybeError match_words() {
    while (pos_ < argv_.size()) {
      const std::string_view word = argv_[pos_++];
      MaybeError error;
      if (trailing_ || options_ended_) {
        error = positional(word);
      } else if (word == "--") {
        options_ended_ = true;
      } else if (word.substr(0, 2) == "--") {
        error = long_option(word);
      } else if (option_like(word)) {
        error = short_options(word);
      } else {
        error = plain_word(word);
      }
      if (error) return error;
    }
    return std::nullopt;
  }

  bool completing() const { return mode_ == Mode::Complete; }

  // An option word in error. Completing passes over it instead, and never
  // builds the error, so that a line of many such words costs no more than
  // reading them.
  template <class MakeError>
  MaybeError rejected_option(MakeError make_error) const {
    if (completing()) return std::nullopt;
    return make_error();
  }

  // Completion knows a subcommand by its name only, and no hidden one: to
  // it, a hidden command or an alias names nothing.
  bool known(const Command& sub, std::string_view word) const {
    return !completing() || (!sub.is_hidden() && word == sub.name());
  }

  // --- elements --------------------------------------------------------------

  MaybeError long_option(std::string_view word) {
    std::string_view name = word.substr(2);
    std::optional<std::string_view> attached;
    if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
      attached = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const auto value_of_flag = [&] {
      return rejected_option(
          [&] { return unexpected_value(word.substr(0, 2 + name.size()), *attached, word); });
    };
    if (name == "help" || (name == "version" && command_->has_version())) {
      if (attached) return value_of_flag();
      return name == "help" ? help_request() : version_request();
    }
    const std::span<const Arg> args = command_->arg_list();
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (!args[i].long_name_is(name)) continue;
      if (args[i].is_flag()) {
        if (attached) return value_of_flag();
        return flag(i);
      }
      if (attached) return option_values(i, *attached);
      return option_values_from_next(i, word);
    }
    return rejected_option([&] { return unexpected_argument(std::string(word), word); });
  }

  // "-a", "-ab" (flags), "-mtext", "-m=text", "-m text".
  MaybeError short_options(std::string_view word) {
    const std::span<const Arg> args = command_->arg_list();
    for (std::size_t k = 1; k < word.size(); ++k) {
      const char letter = word[k];
      if (letter == 'h') return help_request();
      if (letter == 'V' && command_->has_version()) return version_request();
      std::size_t i = 0;
      while (i < args.size() && args[i].short_name() != letter) ++i;
      if (i == args.size()) {
        return rejected_option([&] {
          // Name the one letter, unless it is part of a multi-byte character.
          const bool ascii = static_cast<unsigned char>(letter) < 0x80;
          return unexpected_argument(ascii ? std::string{'-', letter} : std::string(word), word);
        });
      }
      if (args[i].is_flag()) {
        if (MaybeError error = flag(i)) return error;
        continue;
      }
      std::string_view rest = word.substr(k + 1);
      if (!rest.empty()) return option_values(i, rest.front() == '=' ? rest.substr(1) : rest);
      return option_values_from_next(i, word);
    }
    return std::nullopt;
  }

  MaybeError plain_word(std::string_view word) {
    if (command_->has_subcommands()) {
      for (const Command& sub : command_->subcommand_list()) {
        if (!sub.answers_to(word)) continue;
        if (!known(sub, word)) return detail::unknown_subcommand(*command_, path_to(level_), word);
        enter(sub);
        return std::nullopt;
      }
      if (word == detail::kHelpCommand.name()) return help_subcommand();
    }
    return positional(word);
  }

  MaybeError positional(std::string_view word) {
    const std::span<const Arg> args = command_->arg_list();
    if (next_positional_ == args.size()) {
      if (options_ended_)
        return detail::unexpected_after_separator(*command_, path_to(level_), word);
      if (command_->has_subcommands())
        return detail::unknown_subcommand(*command_, path_to(level_), word);
      return unexpected_argument(std::string(word), word);
    }
    const std::size_t i = next_positional_;
    if (MaybeError error = value(i, word)) return error;
    if (args[i].is_trailing()) trailing_ = true;
    if (!args[i].takes_many()) next_positional_ = find_positional(i + 1);
    return std::nullopt;
  }

  // --- values ----------------------------------------------------------------

  MaybeError flag(std::size_t i) {
    if (!completing() && given(i)) return given_twice(i);
    push(MatchEntry{.text = {}, .number = 1, .level = level_, .arg = i});
    return std::nullopt;
  }

  // The option's value is the next element, unless there is none or it
  // begins with '-': then the value is missing when the element is "--" or
  // names an option, and otherwise had to be attached (`--name=-x`).
  // Completing, the word at the cursor is the value of an option that ends
  // the words before it.
  MaybeError option_values_from_next(std::size_t i, std::string_view word) {
    const Arg& arg = command_->arg_list()[i];
    if (pos_ == argv_.size()) {
      if (completing()) {
        pending_ = &arg;
        return std::nullopt;
      }
      return detail::missing_value(*command_, path_to(level_), arg, word);
    }
    const std::string_view next = argv_[pos_];
    if (option_like(next)) {
      return rejected_option([&] {
        if (next == "--" || detail::names_option(*command_, next))
          return detail::missing_value(*command_, path_to(level_), arg, word);
        return detail::value_not_attached(*command_, path_to(level_), arg, word, next);
      });
    }
    return option_values(i, argv_[pos_++]);
  }

  // The first value, and for a many-valued option the values that follow:
  // up to the next option, or every element for a trailing one.
  MaybeError option_values(std::size_t i, std::string_view first) {
    const Arg& arg = command_->arg_list()[i];
    if (!completing() && arg.storage() != Action::Append && given(i)) return given_twice(i);
    if (MaybeError error = value(i, first)) return error;
    while (arg.takes_many() && pos_ < argv_.size() &&
           (arg.is_trailing() || !option_like(argv_[pos_]))) {
      if (MaybeError error = value(i, argv_[pos_++])) return error;
    }
    if (arg.takes_many() && pos_ == argv_.size()) running_ = &arg;
    return std::nullopt;
  }

  MaybeError value(std::size_t i, std::string_view text) {
    if (completing()) {
      push(MatchEntry{.text = text, .level = level_, .arg = i});
      return std::nullopt;
    }
    const Arg& arg = command_->arg_list()[i];
    const ValueReading reading = arg.kind().read(text);
    if (!reading.ok())
      return detail::bad_value(*command_, path_to(level_), arg, text, reading.problem);
    push(MatchEntry{.text = text, .number = reading.number, .level = level_, .arg = i});
    return std::nullopt;
  }

  void push(const MatchEntry& entry) {
    assert(count_ < capacity_);  // the capacity bounds every parse
    entries_.get()[count_++] = entry;
  }

  // Given at the current level: its entries are the newest ones.
  bool given(std::size_t i) const {
    for (std::size_t e = level_begin_; e < count_; ++e)
      if (entries_.get()[e].arg == i) return true;
    return false;
  }

  std::size_t find_positional(std::size_t from) const {
    const std::span<const Arg> args = command_->arg_list();
    while (from < args.size() && !args[from].is_positional()) ++from;
    return from;
  }

  void enter(const Command& sub) {
    push(MatchEntry{
        .text = sub.name(), .command = &sub, .level = level_ + 1, .arg = detail::kLevelMark});
    ++level_;
    command_ = &sub;
    level_begin_ = count_;
    next_positional_ = find_positional(0);
    options_ended_ = false;
    trailing_ = false;
  }

  // --- the end of the elements -------------------------------------------------

  // Tests every entered level, the root first, and gives it its implicit
  // values: defaults, and false for flags that were not given.
  MaybeError finish() {
    const std::size_t explicit_end = count_;
    const Command* command = &root_;
    std::size_t level = 0;
    std::size_t begin = 0;
    for (;;) {
      std::size_t end = begin;
      while (end < explicit_end && entries_.get()[end].arg != detail::kLevelMark) ++end;
      const bool deepest = end == explicit_end;
      if (MaybeError error = check_level(*command, level, begin, end, deepest)) return error;
      add_implicit_values(*command, level, begin, end);
      if (deepest) return std::nullopt;
      command = entries_.get()[end].command;
      ++level;
      begin = end + 1;
    }
  }

  bool given_in(std::size_t begin, std::size_t end, std::size_t i) const {
    return next_entry_of(begin, end, i) != end;
  }

  MaybeError check_level(const Command& command, std::size_t level, std::size_t begin,
                         std::size_t end, bool deepest) const {
    if (deepest && command.shows_help_on_empty() && begin == end)
      return ParseError(ParseErrorKind::HelpOnEmptyCommandLine, help_text(command, path_to(level)));
    if (deepest && command.requires_subcommand())
      return detail::no_subcommand(command, path_to(level));
    if (MaybeError error = check_conflicts(command, level, begin, end)) return error;
    const std::span<const Arg> args = command.arg_list();
    for (std::size_t i = 0; i < args.size(); ++i)
      if (args[i].is_required() && !args[i].has_default() && !given_in(begin, end, i))
        return detail::missing_required(command, path_to(level), args[i]);
    return std::nullopt;
  }

  // Reports the earliest pair of entries, in command-line order, whose
  // arguments conflict (the first entry as early as possible, then the
  // second). Only the first occurrence of an argument can open that pair,
  // since any later one has fewer entries after it; so each declared conflict
  // costs at most four scans of the level's entries, whatever their number.
  MaybeError check_conflicts(const Command& command, std::size_t level, std::size_t begin,
                             std::size_t end) const {
    const std::span<const Arg> args = command.arg_list();
    std::size_t first = end;
    std::size_t second = end;
    const auto consider = [&](std::size_t opener, std::size_t partner) {
      const std::size_t a = next_entry_of(begin, end, opener);
      if (a == end || a > first) return;
      const std::size_t b = next_entry_of(a + 1, end, partner);
      if (b == end || (a == first && b >= second)) return;
      first = a;
      second = b;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
      for (std::size_t k = 0; k < args[i].conflict_count(); ++k) {
        const std::size_t j = declared_index(args, args[i].conflict(k));
        consider(i, j);
        consider(j, i);
      }
    }
    if (first == end) return std::nullopt;
    return detail::conflict(command, path_to(level), args[entries_.get()[first].arg],
                            args[entries_.get()[second].arg]);
  }

  // The first entry in [from, end) that holds a value of argument `i`, or `end`.
  std::size_t next_entry_of(std::size_t from, std::size_t end, std::size_t i) const {
    while (from < end && entries_.get()[from].arg != i) ++from;
    return from;
  }

  // Conflicts name declared arguments: the tree checks refuse any other.
  static std::size_t declared_index(std::span<const Arg> args, std::string_view id) {
    std::size_t i = 0;
    while (i < args.size() && args[i].id() != id) ++i;
    return i;
  }

  void add_implicit_values(const Command& command, std::size_t level, std::size_t begin,
                           std::size_t end) {
    const std::span<const Arg> args = command.arg_list();
    for (std::size_t i = 0; i < args.size(); ++i) {
      const Arg& arg = args[i];
      if (!(arg.has_default() || arg.is_flag()) || given_in(begin, end, i)) continue;
      // Defaults were checked against their kind when the tree was built; an
      // absent flag without one holds false.
      const bool by_default = arg.has_default();
      push(MatchEntry{.text = by_default ? arg.default_text() : std::string_view{},
                      .number = by_default ? arg.kind().read(arg.default_text()).number : 0,
                      .level = level,
                      .arg = i,
                      .from_default = true});
    }
  }

  // --- outcomes that end the parse ---------------------------------------------

  ParseError help_request() const {
    return ParseError(ParseErrorKind::HelpRequested, help_text(*command_, path_to(level_)));
  }

  ParseError version_request() const {
    std::string text(command_->name());
    text += ' ';
    text += command_->version_text();
    text += '\n';
    return ParseError(ParseErrorKind::VersionRequested, std::move(text));
  }

  // `help [COMMAND]...`: the help of the command that the names lead to.
  // The built-in help subcommand takes no options, not even -h. Completing,
  // the word at the cursor names a subcommand of that command.
  MaybeError help_subcommand() {
    const Command* target = command_;
    std::string path = path_to(level_);
    while (pos_ < argv_.size()) {
      const std::string_view word = argv_[pos_++];
      if (option_like(word))
        return detail::unexpected_argument(detail::kHelpCommand, detail::concat({path, " help"}),
                                           std::string(word), word, false);
      const Command* found = nullptr;
      for (const Command& sub : target->subcommand_list())
        if (sub.answers_to(word) && known(sub, word)) found = &sub;
      if (found == nullptr && target->has_subcommands() && word == detail::kHelpCommand.name())
        found = &detail::kHelpCommand;
      if (found == nullptr) return detail::unknown_subcommand(*target, path, word);
      target = found;
      path += ' ';
      path += found->name();
    }
    if (completing()) {
      help_target_ = target;
      return std::nullopt;
    }
    return ParseError(ParseErrorKind::HelpRequested, help_text(*target, path));
  }

  ParseError unexpected_argument(const std::string& shown, std::string_view word) const {
    const bool slot_free = next_positional_ < command_->arg_list().size();
    return detail::unexpected_argument(*command_, path_to(level_), shown, word, slot_free);
  }

  ParseError unexpected_value(std::string_view option, std::string_view value,
                              std::string_view word) const {
    return detail::unexpected_value(*command_, path_to(level_), option, value, word);
  }

  ParseError given_twice(std::size_t i) const {
    return detail::given_twice(*command_, path_to(level_), command_->arg_list()[i]);
  }

  // "kiv live start": the program name, then the canonical names of the
  // subcommands entered down to `level`.
  std::string path_to(std::size_t level) const {
    std::string path(program_name(root_, argv_));
    for (std::size_t e = 0; e < count_; ++e) {
      const MatchEntry& entry = entries_.get()[e];
      if (entry.arg != detail::kLevelMark || entry.level > level) continue;
      path += ' ';
      path += entry.text;
    }
    return path;
  }

  const Command& root_;
  std::span<const std::string_view> argv_;
  std::shared_ptr<MatchEntry[]> entries_;
  std::size_t capacity_ = 0;
  std::size_t count_ = 0;
  std::size_t pos_ = 1;  // the program name is not matched
  // The level being matched.
  const Command* command_;
  std::size_t level_ = 0;
  std::size_t level_begin_ = 0;
  std::size_t next_positional_ = 0;
  bool options_ended_ = false;  // after "--"
  bool trailing_ = false;       // a trailing positional has started
  Mode mode_;
  // Completing, what the words before the cursor end in: an option without
  // its value, a many-valued option taking values, the names after `help`.
  const Arg* pending_ = nullptr;
  const Arg* running_ = nullptr;
  const Command* help_target_ = nullptr;
};

}  // namespace

std::string_view program_name(const Command& root, std::span<const std::string_view> argv) {
  if (argv.empty()) return root.name();
  std::string_view name = argv.front();
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos)
    name = name.substr(slash + 1);
  return name.empty() ? root.name() : name;
}

Result<Matches> parse(const Command& root, std::span<const std::string_view> argv) {
  return Matcher(root, argv, Mode::Parse).run();
}

detail::LineState detail::read_line(const Command& root, std::span<const std::string_view> words) {
  return Matcher(root, words, Mode::Complete).line_state();
}

}  // namespace kiv::argparse
