// The candidates at the cursor, from where the matcher leaves the words
// before it (matching/line_state.h) and the tree.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "help/arg_display.h"
#include "help/builtin_help.h"
#include "kiv/argparse/complete.h"
#include "matching/line_state.h"

namespace kiv::argparse {
namespace {

// Gathers the answer for one word: subcommands and options are kept as candidates only if they
// begin with `typed_`. That is a view, so the words given to `complete` must outlive the object.
class Offer {
 public:
  explicit Offer(std::string_view typed) : typed_(typed) {}

  void add(std::string word, std::string_view description, CandidateKind kind) {
    // substr stops at the word's end, so a word shorter than `typed_` compares unequal and is
    // dropped; an empty `typed_` lets every word through.
    if (std::string_view(word).substr(0, typed_.size()) != typed_) return;
    completion_.candidates.push_back({std::move(word), description, kind});
  }

  void subcommands_of(const Command& command) {
    if (!command.has_subcommands()) return;
    for (const Command& sub : command.subcommand_list())
      if (!sub.is_hidden())
        add(std::string(sub.name()), sub.about_text(), CandidateKind::Subcommand);
    add(std::string(detail::kHelpCommand.name()), detail::kHelpCommand.about_text(),
        CandidateKind::Subcommand);
  }

  void options_of(const Command& command) {
    for (const Arg& arg : command.arg_list()) {
      if (arg.is_positional()) continue;
      if (arg.short_name() != '\0')
        add(std::string{'-', arg.short_name()}, arg.help_text(), CandidateKind::Option);
      if (arg.has_long_name()) add(long_option_word(arg), arg.help_text(), CandidateKind::Option);
    }
    add("-h", detail::kHelpFlagHelp, CandidateKind::Option);
    add("--help", detail::kHelpFlagHelp, CandidateKind::Option);
    if (command.has_version()) {
      add("-V", detail::kVersionFlagHelp, CandidateKind::Option);
      add("--version", detail::kVersionFlagHelp, CandidateKind::Option);
    }
  }

  // `prefix` is the part of the typed word that comes before the value; a shell that lists file
  // names needs it to put the whole word together again.
  void value_of(const Arg& arg, std::string_view prefix = {}) {
    completion_.value = ExpectedValue{
        .name = detail::value_name(arg),
        .path = arg.kind().completes_paths,
        .prefix = std::string(prefix),
    };
  }

  // A word that begins with '-', read as the parser reads it: the value of
  // `--name=` or of the last option of a cluster ("-vmVALUE", "-m=VALUE"),
  // else the start of an option's word.
  void option_word(const Command& command) {
    if (typed_.substr(0, 2) == "--") {
      const std::size_t eq = typed_.find('=');
      if (eq == std::string_view::npos) return options_of(command);
      // For "--out=ab", `eq` is 5: the name is the 3 characters from 2, "out", and the prefix
      // handed on is "--out=". A flag or an unknown name leaves the completion empty.
      const std::string_view name = typed_.substr(2, eq - 2);
      for (const Arg& arg : command.arg_list())
        if (!arg.is_flag() && arg.long_name_is(name)) value_of(arg, typed_.substr(0, eq + 1));
      return;
    }
    const std::span<const Arg> args = command.arg_list();
    // Stops one short of the end, because a letter with nothing after it has no attached value:
    // "-m" alone goes on to options_of. In "-vmab" with `v` a flag, `m` is found at k = 2 and the
    // prefix is "-vm"; in "-m=ab" the '=' joins the prefix, "-m=".
    for (std::size_t k = 1; k + 1 < typed_.size(); ++k) {
      const auto named = std::find_if(args.begin(), args.end(), [&](const Arg& arg) {
        return arg.short_name() != '\0' && arg.short_name() == typed_[k];
      });
      if (named == args.end()) return;  // -h, -V or no option: nothing follows
      if (named->is_flag()) continue;
      const std::size_t value_at = typed_[k + 1] == '=' ? k + 2 : k + 1;
      return value_of(*named, typed_.substr(0, value_at));
    }
    options_of(command);
  }

  Completion take() { return std::move(completion_); }

 private:
  std::string_view typed_;
  Completion completion_;
};

}  // namespace

Completion complete(const Command& root, std::span<const std::string_view> words,
                    std::size_t cursor) {
  cursor = std::min(cursor, words.size());
  // Word 0 is the program's own name, which is not completed.
  if (cursor == 0) return {};
  // A cursor just past the last word means that a new, still empty word is being started.
  const std::string_view typed = cursor < words.size() ? words[cursor] : std::string_view{};
  Offer offer(typed);
  const detail::LineState line = detail::read_line(root, words.first(cursor));
  if (line.command == nullptr) {
    // Nothing can follow.
  } else if (line.help_target != nullptr) {
    offer.subcommands_of(*line.help_target);
  } else if (line.value_of != nullptr) {
    // Tested before the '-' branch: an option still waiting for its value claims the next word
    // whatever that begins with. Values that merely may go on come after that branch, so a '-'
    // word there is completed as an option.
    offer.value_of(*line.value_of);
  } else if (!line.options_ended && typed.starts_with('-')) {
    offer.option_word(*line.command);
  } else if (line.values_go_on != nullptr) {
    offer.value_of(*line.values_go_on);
  } else {
    // Both may apply at once: the reply then holds subcommands as candidates and the positional as
    // the expected value.
    if (!line.options_ended) offer.subcommands_of(*line.command);
    if (line.positional != nullptr) offer.value_of(*line.positional);
  }
  return offer.take();
}

}  // namespace kiv::argparse
