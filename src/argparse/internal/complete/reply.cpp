// The program's side of the completion protocol: the request's words in, the
// reply that the generated script of each shell reads out (see complete.h).
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "concat.h"
#include "generate/text_template.h"
#include "kiv/argparse/complete.h"

namespace kiv::argparse {
namespace {

enum class Shell : std::uint8_t { Bash, Zsh, Fish };

std::optional<Shell> shell_named(std::string_view name) {
  if (name == "bash") return Shell::Bash;
  if (name == "zsh") return Shell::Zsh;
  if (name == "fish") return Shell::Fish;
  return std::nullopt;
}

// For _describe: "word:description", with ':' and '\' in the word escaped.
std::string zsh_word(std::string_view word) {
  std::string out;
  for (const char c : word) {
    if (c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string head_line(const Completion& completion) {
  if (!completion.value) return "none\n";
  const ExpectedValue& value = *completion.value;
  if (value.path) return detail::concat({"files\t", detail::one_line(value.prefix), "\n"});
  return detail::concat({"value\t", detail::one_line(value.name), "\n"});
}

std::string candidate_line(Shell shell, const Candidate& candidate) {
  const std::string word = detail::one_line(candidate.word);
  const std::string description = detail::one_line(candidate.description);
  switch (shell) {
    case Shell::Bash:
      return word + '\n';
    case Shell::Fish:
      if (description.empty()) return word + '\n';
      return detail::concat({word, "\t", description, "\n"});
    case Shell::Zsh:
      return detail::concat({candidate.kind == CandidateKind::Option ? "o:" : "c:", zsh_word(word),
                             ":", description, "\n"});
  }
  return {};
}

}  // namespace

std::string completion_variable(const Command& root) {
  std::string name;
  for (const char c : root.name()) {
    if (c >= 'a' && c <= 'z') {
      name += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      name += c;
    } else {
      name += '_';
    }
  }
  // A shell variable's name cannot begin with a digit.
  if (!name.empty() && name.front() >= '0' && name.front() <= '9') name.insert(0, 1, '_');
  return name + "_COMPLETE";
}

std::optional<std::string> completion_reply(const Command& root, std::string_view shell,
                                            std::span<const std::string_view> argv) {
  const std::optional<Shell> named = shell_named(shell);
  if (!named) return std::nullopt;
  // The word at the cursor is the last; with the program name alone, it is
  // a new word.
  const std::size_t cursor = argv.size() > 1 ? argv.size() - 1 : argv.size();
  const Completion completion = complete(root, argv, cursor);
  std::string reply = head_line(completion);
  for (const Candidate& candidate : completion.candidates)
    reply += candidate_line(*named, candidate);
  return reply;
}

}  // namespace kiv::argparse
