// The bash completion script: an adapter that asks the program itself (see
// kiv/argparse/complete.h) and hands its candidates to bash.
#include <string>
#include <string_view>

#include "generate/completion_model.h"
#include "generate/text_template.h"
#include "kiv/argparse/complete.h"
#include "kiv/argparse/generators.h"
#include "kiv/text/shell.h"

namespace kiv::argparse {
namespace {

// For "--out=ab" bash gives the pieces "--out", "=" and "ab". They touch, so they become one word:
// `wstart` stays at "--out", `at` ends at "ab", `cur` is "--out=ab" and `raw` is "ab". The
// candidate "--out=abc" is then cut at 8 - 2 = 6, which leaves "abc" for bash to insert. File
// names go through the same cut, so the prefix from the first line is put back before them. A
// "value" first line adds nothing here. The program runs with /dev/null as its input, so it cannot
// take what the user types.
constexpr std::string_view kScript = R"(# bash completion for @N@, generated from its command tree.
#
# Load it into the running shell with `source FILE`, or install it as
# share/bash-completion/completions/@N@ for bash-completion to load on demand.
# It uses nothing from bash-completion.
#
# @N@ itself completes: run with @V@=bash and the words after its
# name up to the cursor, it prints "files" and the prefix of the file names
# on the first line where bash lists file names, then a candidate a line.
@F@() {
  local IFS=$' \t\n' cur="" raw="" at=0 wstart=0 start i head name value
  local -a words=() reply=()
  ((COMP_CWORD > 0)) || return 0
  # bash splits "--name=value" and "a:b" into pieces: join the pieces that
  # touch in the line, and cut the current word at the cursor.
  for ((i = 0; i <= COMP_CWORD; i++)); do
    start=$at
    while ((at < ${#COMP_LINE})) && [[ ${COMP_LINE:at:1} == [[:space:]] ]]; do ((at++)); done
    if ((i > 0 && at == start)); then
      words[${#words[@]} - 1]+=${COMP_WORDS[i]}
    else
      words+=("${COMP_WORDS[i]}")
      wstart=$at
    fi
    ((i == COMP_CWORD)) || ((at += ${#COMP_WORDS[i]}))
  done
  ((COMP_POINT > wstart)) && cur=${COMP_LINE:wstart:COMP_POINT-wstart}
  ((COMP_POINT > at)) && raw=${COMP_LINE:at:COMP_POINT-at}
  # A lone '=' or ':' stays in the line: bash inserts after it.
  [[ ${#raw} == 1 && $COMP_WORDBREAKS == *"$raw"* ]] && raw=""
  ((${#words[@]} > 1)) || return 0

  # The words as the program reads them, without quotes and backslashes.
  words=("${words[@]:1:${#words[@]}-2}" "$cur")
  words=("${words[@]//[\\\'\"]/}")
  mapfile -t reply < <(@V@=bash command @P@ "${words[@]}" 2>/dev/null </dev/null)
  head=${reply[0]-}
  reply=("${reply[@]:1}")
  if [[ $head == files$'\t'* ]]; then
    head=${head#files$'\t'}
    value=${words[${#words[@]} - 1]}
    while IFS= read -r name; do reply+=("$head$name"); done < <(compgen -f -- "${value#"$head"}")
    compopt -o filenames 2>/dev/null
  fi

  # bash replaces only the piece of the word after the last '=' or ':'.
  COMPREPLY=()
  for name in "${reply[@]}"; do COMPREPLY+=("${name:${#cur}-${#raw}}"); done
  return 0
}

complete -F @F@ @P@
)";

}  // namespace

// The name is needed in several forms: "my-tool" becomes the function `_my_tool`, while the
// program is written as a quoted shell word because it stands where a command is run. The variable
// comes from completion_variable, so that the script sets the same one that function names for
// this root.
std::string bash_completion(const Command& root) {
  const detail::ScriptNames names = {
      .function = "_" + detail::identifier(root.name()),
      .program = text::sh_word(root.name()),
      .name = detail::one_line(root.name()),
      .variable = completion_variable(root),
  };
  return names.fill(kScript);
}

}  // namespace kiv::argparse
