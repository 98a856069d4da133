// Manual pages in man(7) roff: one for the root, one for every visible
// command below it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "concat.h"
#include "generate/completion_model.h"
#include "generate/text_template.h"
#include "help/arg_display.h"
#include "kiv/argparse/generators.h"
#include "kiv/argparse/parser.h"
#include "kiv/text/roff.h"

namespace kiv::argparse {
namespace {

using detail::CompletedArg;
using detail::CompletedCommand;
using detail::concat;

// Text the reader types: every '-' is the ASCII hyphen-minus, `\-`.
std::string roff_word(std::string_view text) {
  return text::roff_word(detail::one_line(text));
}

// Appends `text`, already escaped, as text lines of at most 80 bytes where
// its spaces allow (man reflows them anyway). No line starts with a space,
// which would break the output line, nor with '.' or '\'', which would make
// it a request.
void append_text(std::string& out, std::string_view text) {
  constexpr std::size_t kWidth = 80;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty()) {
    std::size_t end = text.size();
    if (end > kWidth) {
      end = text.rfind(' ', kWidth);
      if (end == std::string_view::npos) end = text.find(' ');
      if (end == std::string_view::npos) end = text.size();
    }
    std::string_view line = text.substr(0, end);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    text::append_roff_line(out, line);
    text.remove_prefix(end);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
}

// Prose: the lines of `text` joined by `.br`. A backslash prints as itself,
// and the hyphens of words that begin with one (`--all`) are hyphen-minus, as
// in roff_word; other hyphens stay as they are written.
std::string roff_prose(std::string_view text) {
  std::string out;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = text::roff_prose(detail::one_line(text.substr(begin, end - begin)));
    if (line.find_first_not_of(' ') != std::string::npos) {
      if (!out.empty()) out += ".br\n";
      append_text(out, line);
    }
    begin = end + 1;
  }
  return out;
}

// An argument of a request such as .TH, in double quotes. Hyphens stay as
// they are: the date must read as a date.
std::string roff_argument(std::string_view text) {
  return text::roff_argument(detail::one_line(text));
}

std::string page_name(const CompletedCommand& node) {
  std::string name = node.path;
  for (char& c : name)
    if (c == ' ' || c == '/') c = c == ' ' ? '-' : '_';
  return name;
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string bold(std::string_view text) {
  return concat({"\\fB", roff_word(text), "\\fR"});
}

std::string italic(std::string_view text) {
  return concat({"\\fI", roff_word(text), "\\fR"});
}

std::string reference(const CompletedCommand& node) {
  return concat({bold(page_name(node)), "(1)"});
}

// "\fB\-m\fR, \fB\-\-message\fR \fIMESSAGE\fR"
std::string option_tag(const CompletedArg& option) {
  std::string tag;
  if (!option.short_word.empty()) tag += bold(option.short_word);
  if (!option.long_word.empty()) {
    if (!tag.empty()) tag += ", ";
    tag += bold(option.long_word);
  }
  if (option.count != detail::WordCount::None) {
    tag += concat({" ", italic(option.value_name)});
    if (option.count != detail::WordCount::One) tag += "...";
  }
  return tag;
}

// "\fIID\fR", "[\fIMODE\fR]", "\fIWORDS\fR..."
std::string positional_tag(const Arg& arg) {
  const bool must_give = arg.is_required() && !arg.has_default();
  std::string tag = italic(detail::value_name(arg));
  if (!must_give) tag = concat({"[", tag, "]"});
  if (arg.takes_many()) tag += "...";
  return tag;
}

void append_item(std::string& out, std::string_view tag, std::string_view help,
                 const Arg* declared) {
  out += concat({".TP\n", tag, "\n"});
  std::string body = roff_prose(help);
  if (declared != nullptr && declared->has_default() && !declared->is_flag()) {
    if (!body.empty()) body += ".br\n";
    body += concat({"Default: ", bold(declared->default_text()), "\n"});
  }
  out += body;
}

// The declared argument behind each option and positional of `node`, in the
// model's order; nullptr for the built-in flags.
std::vector<const Arg*> declared_args(const CompletedCommand& node, bool positional) {
  std::vector<const Arg*> args;
  for (const Arg& arg : node.command->arg_list())
    if (arg.is_positional() == positional) args.push_back(&arg);
  return args;
}

std::string page(const std::vector<CompletedCommand>& nodes, std::size_t index,
                 std::string_view date) {
  const CompletedCommand& node = nodes[index];
  const CompletedCommand& root = nodes.front();
  const Command& command = *node.command;
  std::string footer(root.command->name());
  if (root.command->has_version()) footer += concat({" ", root.command->version_text()});

  std::string out =
      concat({".TH ", roff_argument(upper(page_name(node))), " 1 ", roff_argument(date), " ",
              roff_argument(footer), " \"User Commands\"\n"});
  // Names and paths must not be split by hyphenation.
  out += ".nh\n.SH NAME\n";
  std::string name = roff_word(page_name(node));
  if (!command.about_text().empty()) name += concat({" \\- ", roff_word(command.about_text())});
  append_text(out, name);

  // The usage line, the command's path in bold.
  std::string usage = usage_line(command, node.path).substr(std::string_view("Usage: ").size());
  out += ".SH SYNOPSIS\n";
  append_text(out, concat({bold(node.path), roff_word(usage.substr(node.path.size()))}));

  if (!command.about_text().empty())
    out += concat({".SH DESCRIPTION\n", roff_prose(command.about_text())});

  if (!node.positionals.empty()) {
    out += ".SH ARGUMENTS\n";
    const std::vector<const Arg*> declared = declared_args(node, true);
    for (std::size_t i = 0; i < node.positionals.size(); ++i)
      append_item(out, positional_tag(*declared[i]), node.positionals[i].help, declared[i]);
  }

  out += ".SH OPTIONS\n";
  const std::vector<const Arg*> declared = declared_args(node, false);
  for (std::size_t i = 0; i < node.options.size(); ++i)
    append_item(out, option_tag(node.options[i]), node.options[i].help,
                i < declared.size() ? declared[i] : nullptr);

  if (node.has_help_command) {
    out += ".SH COMMANDS\n";
    for (const std::size_t child : node.children) {
      const Command& sub = *nodes[child].command;
      append_item(out, bold(sub.name()), sub.about_text(), nullptr);
    }
    append_item(out, concat({bold("help"), " [", italic("COMMAND"), "]..."}),
                detail::help_command_about(), nullptr);
  }

  if (index == 0 && command.has_version())
    out += concat({".SH VERSION\n", roff_prose(command.version_text())});

  // The pages above this one, then the pages of its subcommands.
  std::vector<std::size_t> related;
  for (std::optional<std::size_t> above = node.parent; above; above = nodes[*above].parent)
    related.insert(related.begin(), *above);
  related.insert(related.end(), node.children.begin(), node.children.end());
  if (!related.empty()) {
    out += ".SH SEE ALSO\n";
    for (std::size_t i = 0; i < related.size(); ++i)
      out += concat({reference(nodes[related[i]]), i + 1 < related.size() ? ",\n" : "\n"});
  }
  return out;
}

}  // namespace

std::vector<ManPage> man_pages(const Command& root, std::string_view date) {
  const std::vector<CompletedCommand> nodes = detail::completed_commands(root);
  std::vector<ManPage> pages;
  pages.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i)
    pages.push_back({concat({page_name(nodes[i]), ".1"}), page(nodes, i, date)});
  return pages;
}

}  // namespace kiv::argparse
