// The zsh completion function: the tree as data, with about and help texts
// as descriptions and value names as messages, and the same walk over the
// words before the cursor as the bash script.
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

// The script is assembled in three parts, and this one stops inside an open `case $1 in`:
// append_node writes the arms and kWalk closes the block with `esac`. The lists are cleared before
// the case, so an arm may leave out whatever is empty, and an argument that no arm matches, such
// as the walk's `none`, yields a command with nothing to offer. As in any raw literal without a
// delimiter, the script text must not contain a closing parenthesis directly followed by a double
// quote.
constexpr std::string_view kHeader = R"(#compdef @N@
# zsh completion for @N@, generated from its command tree.
#
# Put this file, named @F@, in a directory of $fpath before compinit runs;
# or, after compinit, load it into the running shell with `source FILE`.

# @F@_node NODE: the command at NODE (0 is @N@ itself), in the caller's
# variables:
#   subs, subnodes, subabout  its visible subcommands, their nodes and about texts
#   helps                     1 when it has the built-in `help` subcommand
#   opts, optkinds, opthelp   the words of its options, what each one takes, and
#   optvalue                  their help texts and value names
#   poskinds, posvalue        what each of its positionals takes, and its value name
# A kind is "f" (a flag), "x" (a flag after which nothing counts: help,
# version), or the value's type, "v" (text) or "p" (a path), followed by how
# many words it takes: "1" (one), "m" (all up to the next option) or "t"
# (every later word).
@F@_node() {
  subs=() subnodes=() subabout=() helps=0
  opts=() optkinds=() opthelp=() optvalue=() poskinds=() posvalue=()
  case $1 in
)";

// The walk starts at word 2, since zsh counts from 1 and word 1 is the program. `pending` is the
// kind of an option still waiting for its value, `running` that of one that keeps taking words.
// With -m of kind `v1`, `-m` sets pending and the next word is skipped, while `-mtext` leaves
// nothing pending. Kind `vm` moves from pending to running until an option-like word clears it;
// `vt` swallows the rest. The last lines serve both ways of loading: an autoloaded file is run as
// the function's first call and must complete at once, a sourced one only registers.
constexpr std::string_view kWalk = R"(  esac
}

# Runs with the options the completion system sets (_comp_options); its
# helpers such as _describe need them, so they are not reset here.
@F@() {
  local -a subs subnodes subabout opts optkinds opthelp optvalue poskinds posvalue described
  local helps node=0 helping=0 ended=0 pending="" running="" valuename="" positional=1
  local i j k w kind
  @F@_node 0
  # The state after the words before the cursor, as the parser would see it.
  for ((i = 2; i < CURRENT; i++)); do
    w=${(Q)words[i]}
    if [[ -n $pending ]]; then # the value of the option before
      [[ $pending == ?[mt] ]] && running=$pending
      pending=""
      continue
    fi
    [[ $running == ?t ]] && continue
    if ((helping)); then
      k=${subs[(Ie)$w]}
      if ((k)); then
        @F@_node $subnodes[k]
      elif [[ $w == help ]] && ((helps)); then
        @F@_node none
      else
        return 1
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
        k=${opts[(Ie)${w%%=*}]}
        ((k)) || continue
        kind=$optkinds[k]
        case $kind in
        (x) return 1 ;;
        (f) ;;
        (*)
          if [[ $w == *=* ]]; then
            [[ $kind == ?[mt] ]] && running=$kind valuename=$optvalue[k]
          else
            pending=$kind valuename=$optvalue[k]
          fi
          ;;
        esac
        continue
      fi
      for ((j = 2; j <= ${#w}; j++)); do
        k=${opts[(Ie)-${w[j]}]}
        ((k)) || break
        kind=$optkinds[k]
        [[ $kind == x ]] && return 1
        [[ $kind == f ]] && continue
        if ((j < ${#w})); then
          [[ $kind == ?[mt] ]] && running=$kind valuename=$optvalue[k]
        else
          pending=$kind valuename=$optvalue[k]
        fi
        break
      done
      continue
    fi
    [[ -n $running ]] && continue # a value of a many-valued option
    if ((!ended && helps)); then
      k=${subs[(Ie)$w]}
      if ((k)); then
        node=$subnodes[k] positional=1
        @F@_node $node
        continue
      fi
      if [[ $w == help ]]; then
        helping=1
        continue
      fi
      ((${#poskinds})) || return 1 # names no command that is offered
    fi
    if ((positional <= ${#poskinds})); then
      kind=$poskinds[positional]
      case $kind in
      (?t) running=$kind valuename=$posvalue[positional] ;;
      (?m) ;;
      (*) ((positional++)) ;;
      esac
    fi
  done

  # What may stand at the cursor.
  local value="" ret=1
  if [[ -n $pending ]]; then
    value=$pending
  elif [[ $running == ?t ]]; then
    value=$running
  elif ((helping)); then
    @F@_commands && ret=0
  elif ((!ended)) && [[ $PREFIX == -* ]]; then
    if [[ $PREFIX == --*=* ]]; then
      k=${opts[(Ie)${PREFIX%%=*}]}
      if ((k)) && [[ $optkinds[k] != [fx] ]]; then
        value=$optkinds[k] valuename=$optvalue[k]
        compset -P '*='
      fi
    else
      described=()
      for ((k = 1; k <= ${#opts}; k++)); do
        described+=("${opts[k]//:/\\:}:$opthelp[k]")
      done
      _describe -t options option described && ret=0
    fi
  elif [[ -n $running ]]; then
    value=$running
  else
    ((!ended && helps)) && @F@_commands && ret=0
    if ((positional <= ${#poskinds})); then
      value=$poskinds[positional] valuename=$posvalue[positional]
    fi
  fi
  if [[ $value == p? ]]; then
    _files && ret=0
  elif [[ -n $value ]]; then
    _message -e values "$valuename"
  fi
  return ret
}

# The subcommands of the command the walk stands at, and `help`.
@F@_commands() {
  local -a described
  for ((k = 1; k <= ${#subs}; k++)); do
    described+=("${subs[k]//:/\\:}:$subabout[k]")
  done
  ((helps)) && described+=(@H@)
  _describe -t commands command described
}

if [[ $funcstack[1] == @F@ ]]; then
  @F@ "$@"
else
  compdef @F@ @P@
fi
)";

// The words {"a", "it's"} under the name subs give `subs=('a' 'it'\''s')`. An empty list writes
// nothing, because the node function has already reset the array.
void append_array(std::string& out, std::string_view name, const std::vector<std::string>& words) {
  if (words.empty()) return;
  out += "    ";
  out += name;
  out += "=(";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i != 0) out += ' ';
    // Empty words are written too, as '', because the script reads opts, optkinds, opthelp and
    // optvalue with one shared index; dropping an empty help text would shift the later ones onto
    // the wrong options.
    out += sh_quoted(words[i]);
  }
  out += ")\n";
}

// Writes one arm of the case that kHeader opened. Its label is the command's position in `nodes`,
// the number by which the script asks for a node, so the vector must keep its order while the
// script is built.
void append_node(std::string& out, std::size_t index, const std::vector<CompletedCommand>& nodes) {
  const detail::NodeLists lists = detail::node_lists(nodes, index);
  out += detail::concat({"  (", std::to_string(index), ")\n"});
  append_array(out, "subs", lists.subs);
  append_array(out, "subnodes", lists.subnodes);
  append_array(out, "subabout", lists.subabout);
  // Besides offering `help`, this flag makes the walk try a word as a subcommand at all; without
  // it each plain word counts as a positional.
  if (nodes[index].has_help_command) out += "    helps=1\n";
  append_array(out, "opts", lists.opts);
  append_array(out, "optkinds", lists.optkinds);
  append_array(out, "opthelp", lists.opthelp);
  append_array(out, "optvalue", lists.optvalue);
  append_array(out, "poskinds", lists.poskinds);
  append_array(out, "posvalue", lists.posvalue);
  out += "    ;;\n";
}

}  // namespace

// The parts must be joined in this order to form valid zsh. Only the two templates go through
// fill; the arms are appended as they are, so a help text that happens to contain @N@ is kept
// literally.
std::string zsh_completion(const Command& root) {
  const std::vector<CompletedCommand> nodes = detail::completed_commands(root);
  // One name in three forms: a function name needs identifier characters, `compdef` needs a single
  // shell word, and the comments need a text without line breaks, since a break would end the
  // comment and turn the rest into code.
  const detail::ScriptNames names = {
      .function = "_" + detail::identifier(root.name()),
      .program = sh_quoted(root.name()),
      .name = detail::one_line(root.name()),
  };
  std::string out = names.fill(kHeader);
  for (std::size_t i = 0; i < nodes.size(); ++i) append_node(out, i, nodes);
  // @H@ is not among the names that fill knows, so it is replaced here, after them, and the about
  // text is not searched for their placeholders. The result is one quoted word of the form
  // NAME:DESCRIPTION, which `_describe` splits at the colon.
  out += detail::replace_all(names.fill(kWalk), "@H@",
                             sh_quoted(detail::concat({"help:", detail::help_command_about()})));
  return out;
}

}  // namespace kiv::argparse
