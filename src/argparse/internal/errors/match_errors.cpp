/*
 * Builds the reports for failed matching. Each builder words its own message, quoting words from
 * the command line through in_quotes, adds tips where they can help, and hands the text to
 * report(), which wraps it with the usage line and the closing hint. Tips therefore have to be in
 * the message before report() is called. The offending text travels beside the message unescaped,
 * so callers can compare it with what was typed. names_option stands apart: it answers how a word
 * would be read and builds no error.
 */
#include "errors/match_errors.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "concat.h"
#include "errors/suggestions.h"
#include "help/arg_display.h"
#include "help/builtin_help.h"
#include "kiv/argparse/parser.h"
#include "kiv/text/quote.h"

namespace kiv::argparse::detail {
namespace {

// The bare error made here is temporary; completed() copies its kind and offending text and
// replaces only the message. The offending view is copied into a string, so it may point into a
// temporary of the caller's expression.
ParseError report(ParseErrorKind kind, const Command& command, std::string_view path,
                  std::string message, std::string_view offending) {
  return ParseError(kind, std::move(message), std::string(offending))
      .completed(usage_line(command, path));
}

// User text in a message, escaped as the diagnostic form escapes it, so
// that no control or invisible character reaches the terminal raw.
std::string in_quotes(std::string_view word) {
  std::string out = "'";
  text::append_escaped(out, word, '\'');
  out += '\'';
  return out;
}

// "\n\n  tip: a similar subcommand exists: 'live'"; nothing when none is similar.
std::string similar_tip(std::string_view what, std::string_view prefix, std::string_view word,
                        const std::vector<std::string>& candidates) {
  std::vector<std::string> names = similar_names(word, candidates);
  // Only a word that names nothing gets here, except after "--": a tip that
  // repeats it would only send the user back to what they typed.
  std::erase(names, std::string(word));
  if (names.empty()) return {};
  // The wording follows the number of names left. With `what` "argument", `prefix` "--" and the
  // names "live" and "line", the tip reads "some similar arguments exist: '--live', '--line'".
  std::string tip = "\n\n  tip: ";
  tip += names.size() == 1 ? "a similar " : "some similar ";
  tip += what;
  tip += names.size() == 1 ? " exists: " : "s exist: ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) tip += ", ";
    tip += in_quotes(concat({prefix, names[i]}));
  }
  return tip;
}

}  // namespace

bool names_option(const Command& command, std::string_view word) {
  // An empty word, a lone "-" and the separator "--" name no option. The size test also keeps
  // word[1] below in range.
  if (word.size() < 2 || word.front() != '-' || word == "--") return false;
  if (word[1] == '-') {
    std::string_view name = word.substr(2);
    // Drops an attached value, so "--name=x" is looked up as "name". Without '=', find gives npos
    // and substr keeps the whole name.
    name = name.substr(0, name.find('='));
    // The built-in flags are tested apart from the declared arguments, and version counts only for
    // a command that has one.
    if (name == "help" || (name == "version" && command.has_version())) return true;
    for (const Arg& arg : command.arg_list())
      if (arg.long_name_is(name)) return true;
    // A long word ends here; going on would read its second '-' as a short option letter.
    return false;
  }
  // A cluster of short options is read from its first letter on.
  const char letter = word[1];
  if (letter == 'h' || (letter == 'V' && command.has_version())) return true;
  for (const Arg& arg : command.arg_list())
    if (arg.short_name() == letter) return true;
  return false;
}

// `shown` is what the message and the offending text name, while the tip about "--" repeats the
// whole word. For "-x" out of "-ax" the message says '-x' but the tip suggests '-- -ax', because
// only a whole word can be passed as a value.
ParseError unexpected_argument(const Command& command, std::string_view path,
                               std::string_view shown, std::string_view word,
                               bool value_slot_free) {
  std::string message = concat({"unexpected argument ", in_quotes(shown), " found"});
  if (word.size() > 2 && word.substr(0, 2) == "--") {
    std::string_view name = word.substr(2);
    name = name.substr(0, name.find('='));
    std::vector<std::string> candidates;
    // Names are compared without their dashes, as `name` has lost its own; similar_tip puts "--"
    // back in front of each.
    for (const Arg& arg : command.arg_list())
      if (arg.has_long_name()) candidates.push_back(long_option_word(arg).substr(2));
    // Compared by address, so only the built-in help command itself goes without this candidate,
    // not a declared command that shares its name.
    if (&command != &kHelpCommand) candidates.emplace_back("help");
    if (command.has_version()) candidates.emplace_back("version");
    message += similar_tip("argument", "--", name, candidates);
  }
  if (value_slot_free && !word.empty() && word.front() == '-') {
    // When a similar-name tip has already opened the tip paragraph, this one joins it on the next
    // line; otherwise it starts the paragraph after a blank line.
    message += message.find("\n\n") == std::string::npos ? "\n\n" : "\n";
    message += concat({"  tip: to pass ", in_quotes(word), " as a value, use ",
                       in_quotes(concat({"-- ", word}))});
  }
  return report(ParseErrorKind::UnexpectedArgument, command, path, std::move(message), shown);
}

ParseError unexpected_after_separator(const Command& command, std::string_view path,
                                      std::string_view word) {
  std::string message = concat({"unexpected argument ", in_quotes(word), " found"});
  bool names_subcommand = false;
  // Hidden subcommands count here, unlike in the suggestions of unknown_subcommand: the user has
  // already typed the word, so the tip reveals no new name.
  for (const Command& sub : command.subcommand_list())
    if (sub.answers_to(word)) names_subcommand = true;
  // The help subcommand is not found by the loop above, and it counts only where the command has
  // subcommands.
  if (command.has_subcommands() && word == kHelpCommand.name()) names_subcommand = true;
  // Before "--" the word would have meant something else; say why it did not.
  if (names_subcommand || names_option(command, word))
    message += concat(
        {"\n\n  tip: ", in_quotes(word), " was taken as a value because it comes after '--'"});
  return report(ParseErrorKind::UnexpectedArgument, command, path, std::move(message), word);
}

// The message quotes the option and its value separately, but the offending text is `word`.
ParseError unexpected_value(const Command& command, std::string_view path, std::string_view option,
                            std::string_view value, std::string_view word) {
  return report(ParseErrorKind::UnexpectedArgument, command, path,
                concat({"unexpected value ", in_quotes(value), " for ", in_quotes(option),
                        " found; no more were expected"}),
                word);
}

ParseError unknown_subcommand(const Command& command, std::string_view path,
                              std::string_view word) {
  // Only the wording of the bare error is reused. Completing that error directly would put the
  // usage text ahead of the tip.
  std::string message = ParseError::unknown_subcommand(word).message();
  std::vector<std::string> candidates;
  // Hidden subcommands are left out so that a near miss does not disclose them.
  for (const Command& sub : command.subcommand_list())
    if (!sub.is_hidden()) candidates.emplace_back(sub.name());
  if (command.has_subcommands()) candidates.emplace_back(kHelpCommand.name());
  message += similar_tip("subcommand", "", word, candidates);
  return report(ParseErrorKind::UnknownSubcommand, command, path, std::move(message), word);
}

ParseError missing_value(const Command& command, std::string_view path, const Arg& arg,
                         std::string_view word) {
  // The kind is BadValue, not MissingArgument, because the option itself was given. With no
  // rejected text to name, the offending text is `word`.
  return report(
      ParseErrorKind::BadValue, command, path,
      concat({"a value is required for ", in_quotes(option_usage(arg)), " but none was supplied"}),
      word);
}

ParseError value_not_attached(const Command& command, std::string_view path, const Arg& arg,
                              std::string_view word, std::string_view next) {
  // For `word` "--depth" and `next` "-5" the advice is '--depth=-5'. The offending text is the
  // value alone.
  return report(
      ParseErrorKind::BadValue, command, path,
      concat({"the value ", in_quotes(next), " for ", in_quotes(option_usage(arg)),
              " starts with '-', so it must be attached: ", in_quotes(concat({word, "=", next}))}),
      next);
}

// `problem` goes into the message unquoted and unescaped, so pass fixed wording such as "expected
// true or false", not user text.
ParseError bad_value(const Command& command, std::string_view path, const Arg& arg,
                     std::string_view text, std::string_view problem) {
  return report(ParseErrorKind::BadValue, command, path,
                concat({"invalid value ", in_quotes(text), " for ", in_quotes(arg_display(arg)),
                        ": ", problem}),
                text);
}

ParseError given_twice(const Command& command, std::string_view path, const Arg& arg) {
  const std::string shown = arg_display(arg);
  return report(ParseErrorKind::ConflictingArguments, command, path,
                concat({"the argument ", in_quotes(shown), " cannot be used multiple times"}),
                shown);
}

// The order of `first` and `second` shows in both texts. The offending text joins the two forms as
// "a, b", without the quotes used in the message.
ParseError conflict(const Command& command, std::string_view path, const Arg& first,
                    const Arg& second) {
  const std::string a = arg_display(first);
  const std::string b = arg_display(second);
  return report(ParseErrorKind::ConflictingArguments, command, path,
                concat({"the argument ", in_quotes(a), " cannot be used with ", in_quotes(b)}),
                concat({a, ", ", b}));
}

ParseError missing_required(const Command& command, std::string_view path, const Arg& arg) {
  const std::string shown = arg_display(arg);
  return report(ParseErrorKind::MissingArgument, command, path,
                ParseError::missing_argument(shown).message(), shown);
}

ParseError no_subcommand(const Command& command, std::string_view path) {
  // Nothing was typed that could be blamed, so the offending text stays empty.
  return report(ParseErrorKind::NoSubcommand, command, path, ParseError::no_subcommand().message(),
                {});
}

}  // namespace kiv::argparse::detail
