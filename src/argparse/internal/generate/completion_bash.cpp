// The bash completion script: the tree as data in one function, and a walk
// over the words before the cursor that is the same for every tree.
#include <string>
#include <string_view>
#include <vector>

#include "concat.h"
#include "generate/completion_model.h"
#include "generate/shell_words.h"
#include "generate/text_template.h"
#include "kiv/argparse/generators.h"

namespace kiv::argparse {
namespace {

using detail::CompletedCommand;
using detail::sh_quoted;

// Ends inside the open `case $1 in` of the node function; append_node supplies the arms and kWalk
// begins with the matching `esac`, so the three parts only form valid bash when written in that
// order. The first line of the function empties every list and sets helps to 0, which is why an
// arm may leave out whatever its node lacks. A NODE that matches no arm, such as the `none` the
// walk passes after `help help`, leaves everything empty.
constexpr std::string_view kHeader = R"(# bash completion for @N@, generated from its command tree.
#
# Load it into the running shell with `source FILE`, or install it as
# share/bash-completion/completions/@N@ for bash-completion to load on demand.
# It uses nothing from bash-completion.

# @F@_node NODE: the command at NODE (0 is @N@ itself), in the caller's
# variables:
#   subs, subnodes  its visible subcommands and their nodes
#   helps           1 when it has the built-in `help` subcommand
#   opts, optkinds  the words of its options, and what each one takes
#   poskinds        what each of its positionals takes
# A kind is "f" (a flag), "x" (a flag after which nothing counts: help,
# version), or the value's type, "v" (text) or "p" (a path), followed by how
# many words it takes: "1" (one), "m" (all up to the next option) or "t"
# (every later word).
@F@_node() {
  subs=() subnodes=() helps=0 opts=() optkinds=() poskinds=()
  case $1 in
)";

// The replay tests `pending` first, so in `-m -x` the word -x is the value of -m when -m takes
// one. In a cluster, `-mtext` carries its value along, while `-vm` leaves -m waiting for the next
// word. Candidates are built as whole words and then cut by `keep`: with `--file=ab` at the
// cursor, cur has 9 characters and raw (`ab`) has 2, so keep is 7 and the match `--file=abc` is
// handed back as `abc`. The helper functions set the lists and `k` through bash's dynamic scoping,
// so the main function has to declare them local.
constexpr std::string_view kWalk = R"(  esac
}

# @F@_index WORD NAME...: sets k to the position of WORD among the NAMEs.
@F@_index() {
  local word=$1 name n=0
  shift
  for name; do
    if [[ $name == "$word" ]]; then
      k=$n
      return 0
    fi
    ((n++))
  done
  return 1
}

@F@() {
  local IFS=$' \t\n'
  local -a words=() subs subnodes opts optkinds poskinds found=()
  local helps cur="" raw="" cword=0 wstart=0 at=0 start i j k w kind name
  # bash splits "--name=value" and "a:b" into pieces: join the pieces that
  # touch in the line, and cut the current word at the cursor.
  for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
    start=$at
    while ((at < ${#COMP_LINE})) && [[ ${COMP_LINE:at:1} == [[:space:]] ]]; do ((at++)); done
    if ((i > 0 && at == start)); then
      words[${#words[@]} - 1]+=${COMP_WORDS[i]}
    else
      words+=("${COMP_WORDS[i]}")
      wstart=$at
    fi
    if ((i == COMP_CWORD)); then
      cword=$((${#words[@]} - 1))
      ((COMP_POINT > wstart)) && cur=${COMP_LINE:wstart:COMP_POINT-wstart}
      ((COMP_POINT > at)) && raw=${COMP_LINE:at:COMP_POINT-at}
      break
    fi
    ((at += ${#COMP_WORDS[i]}))
  done
  # A lone '=' or ':' stays in the line: bash inserts after it.
  [[ ${#raw} == 1 && $COMP_WORDBREAKS == *"$raw"* ]] && raw=""

  # The state after the words before the cursor, as the parser would see it.
  local node=0 helping=0 ended=0 pending="" running="" positional=0
  @F@_node 0
  for ((i = 1; i < cword; i++)); do
    w=${words[i]//[\\\'\"]/}
    if [[ -n $pending ]]; then # the value of the option before
      [[ $pending == ?[mt] ]] && running=$pending
      pending=""
      continue
    fi
    [[ $running == ?t ]] && continue
    if ((helping)); then
      if @F@_index "$w" "${subs[@]}"; then
        @F@_node "${subnodes[k]}"
      elif [[ $w == help ]] && ((helps)); then
        @F@_node none
      else
        return 0
      fi
      continue
    fi
    if ((!ended)) && [[ $w == -?* ]]; then
      if [[ $w == -- ]]; then
        ended=1 running=""
        continue
      fi
      running=""
      if [[ $w == --* ]]; then
        @F@_index "${w%%=*}" "${opts[@]}" || continue
        kind=${optkinds[k]}
        case $kind in
        x) return 0 ;;
        f) ;;
        *)
          if [[ $w == *=* ]]; then
            [[ $kind == ?[mt] ]] && running=$kind
          else
            pending=$kind
          fi
          ;;
        esac
        continue
      fi
      for ((j = 1; j < ${#w}; j++)); do
        @F@_index "-${w:j:1}" "${opts[@]}" || break
        kind=${optkinds[k]}
        [[ $kind == x ]] && return 0
        [[ $kind == f ]] && continue
        if ((j + 1 < ${#w})); then
          [[ $kind == ?[mt] ]] && running=$kind
        else
          pending=$kind
        fi
        break
      done
      continue
    fi
    [[ -n $running ]] && continue # a value of a many-valued option
    if ((!ended && helps)); then
      if @F@_index "$w" "${subs[@]}"; then
        node=${subnodes[k]} positional=0
        @F@_node "$node"
        continue
      fi
      if [[ $w == help ]]; then
        helping=1
        continue
      fi
      ((${#poskinds[@]})) || return 0 # names no command that is offered
    fi
    if ((positional < ${#poskinds[@]})); then
      kind=${poskinds[positional]}
      case $kind in
      ?t) running=$kind ;;
      ?m) ;;
      *) ((positional++)) ;;
      esac
    fi
  done

  # What may stand at the cursor.
  local value="" prefix=""
  if [[ -n $pending ]]; then
    value=$pending
  elif [[ $running == ?t ]]; then
    value=$running
  elif ((helping)); then
    for name in "${subs[@]}"; do [[ $name == "$cur"* ]] && found+=("$name"); done
    ((helps)) && [[ help == "$cur"* ]] && found+=(help)
  elif ((!ended)) && [[ $cur == -* ]]; then
    if [[ $cur == --*=* ]]; then
      if @F@_index "${cur%%=*}" "${opts[@]}"; then
        value=${optkinds[k]} prefix=${cur%%=*}=
      fi
    else
      for name in "${opts[@]}"; do [[ $name == "$cur"* ]] && found+=("$name"); done
    fi
  elif [[ -n $running ]]; then
    value=$running
  else
    if ((!ended && helps)); then
      for name in "${subs[@]}"; do [[ $name == "$cur"* ]] && found+=("$name"); done
      [[ help == "$cur"* ]] && found+=(help)
    fi
    ((positional < ${#poskinds[@]})) && value=${poskinds[positional]}
  fi
  if [[ $value == p? ]]; then
    while IFS= read -r name; do found+=("$prefix$name"); done < <(compgen -f -- "${cur#"$prefix"}")
    compopt -o filenames 2>/dev/null
  fi

  # bash replaces only the piece of the word after the last '=' or ':'.
  COMPREPLY=()
  local keep=$((${#cur} - ${#raw}))
  for name in "${found[@]}"; do COMPREPLY+=("${name:keep}"); done
  return 0
}

complete -F @F@ @P@
)";

// Writes one assignment of a `case` arm, for example `subnodes=(1 4)`. Names and option words come
// from the command tree and need `quote`; node numbers and kind codes are plain letters and
// digits, so they go in bare.
void append_array(std::string& out, std::string_view name, const std::vector<std::string>& words,
                  bool quote) {
  // Nothing needs writing for an empty list, since the node function clears all its arrays before
  // it enters the `case`.
  if (words.empty()) return;
  out += "    ";
  out += name;
  out += "=(";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i != 0) out += ' ';
    out += quote ? sh_quoted(words[i]) : words[i];
  }
  out += ")\n";
}

// Writes the arm for one node, labelled with its position in `nodes`. The walk finds a word's
// position k in subs or opts and reads subnodes or optkinds at the same k, so both arrays of a
// pair must come from the same NodeLists, in unchanged order.
void append_node(std::string& out, std::size_t index, const std::vector<CompletedCommand>& nodes) {
  const detail::NodeLists lists = detail::node_lists(nodes, index);
  out += detail::concat({"  ", std::to_string(index), ")\n"});
  append_array(out, "subs", lists.subs, true);
  append_array(out, "subnodes", lists.subnodes, false);
  // Only the 1 is written; the node function starts from helps=0.
  if (nodes[index].has_help_command) out += "    helps=1\n";
  append_array(out, "opts", lists.opts, true);
  append_array(out, "optkinds", lists.optkinds, false);
  append_array(out, "poskinds", lists.poskinds, false);
  out += "    ;;\n";
}

}  // namespace

// Node numbers in the script are positions in this vector. The generated walk starts at node 0, so
// the root has to stay first.
std::string bash_completion(const Command& root) {
  const std::vector<CompletedCommand> nodes = detail::completed_commands(root);
  // Each form of the name suits one place. The function name must be an identifier, so `my-tool`
  // gives `_my_tool`; the program name is a quoted word on the `complete` line; the display name
  // stands in `#` comments, where a line break would turn the rest of it into shell code.
  const detail::ScriptNames names = {
      .function = "_" + detail::identifier(root.name()),
      .program = sh_quoted(root.name()),
      .name = detail::one_line(root.name()),
  };
  // Placeholders are filled in the two templates only. The arms are appended as they are, so a
  // command or option word that happens to contain `@F@` is not rewritten.
  std::string out = names.fill(kHeader);
  for (std::size_t i = 0; i < nodes.size(); ++i) append_node(out, i, nodes);
  out += names.fill(kWalk);
  return out;
}

}  // namespace kiv::argparse
