// The zsh completion function: an adapter that asks the program itself (see
// kiv/argparse/complete.h) and hands its candidates, with their about and
// help texts as descriptions, to the completion system.
#include <string>
#include <string_view>

#include "generate/completion_model.h"
#include "generate/text_template.h"
#include "kiv/argparse/complete.h"
#include "kiv/argparse/generators.h"
#include "kiv/text/shell.h"

namespace kiv::argparse {
namespace {

// `(@f)` splits the reply into lines and `(Q)` strips the quotes the user typed. Cutting "c:" or
// "o:" leaves the "word:description" that _describe takes. For a word such as "--out=sr", compset
// moves the prefix "--out=" out of the way so that _files matches only "sr"; `(b)` keeps pattern
// characters in it literal. The test at the end tells two ways of loading apart: autoloaded from
// $fpath, the file's body runs as the function's first call and must pass it on; sourced, it only
// registers the function.
constexpr std::string_view kScript = R"(#compdef @N@
# zsh completion for @N@, generated from its command tree.
#
# Put this file, named @F@, in a directory of $fpath before compinit runs;
# or, after compinit, load it into the running shell with `source FILE`.
#
# @N@ itself completes: run with @V@=zsh and the words after its
# name up to the cursor, it prints on the first line "files" and the prefix
# of the file names where zsh lists file names, or "value" and the name of a
# value to show, then a candidate a line: its group, word and description.

# Runs with the options the completion system sets (_comp_options); its
# helpers such as _describe need them, so they are not reset here.
@F@() {
  local -a reply head commands options
  local line ret=1
  reply=("${(@f)$(@V@=zsh command @P@ "${(@Q)words[2,CURRENT-1]}" "${(Q)PREFIX}" \
    2>/dev/null </dev/null)}")
  head=("${(@ps:\t:)reply[1]}")
  for line in "${(@)reply[2,-1]}"; do
    case $line in
    (c:*) commands+=("${line#c:}") ;;
    (o:*) options+=("${line#o:}") ;;
    esac
  done
  ((${#commands})) && _describe -t commands command commands && ret=0
  ((${#options})) && _describe -t options option options && ret=0
  case $head[1] in
  (files)
    compset -P "${(b)head[2]}"
    _files && ret=0
    ;;
  (value) _message -e values "$head[2]" ;;
  esac
  return ret
}

if [[ $funcstack[1] == @F@ ]]; then
  @F@ "$@"
else
  compdef @F@ @P@
fi
)";

}  // namespace

// The leading '_' matters: compinit looks in $fpath for files whose names begin with it, and the
// file carries the function's name.
std::string zsh_completion(const Command& root) {
  const detail::ScriptNames names = {
      .function = "_" + detail::identifier(root.name()),
      .program = text::sh_word(root.name()),
      .name = detail::one_line(root.name()),
      .variable = completion_variable(root),
  };
  return names.fill(kScript);
}

}  // namespace kiv::argparse
