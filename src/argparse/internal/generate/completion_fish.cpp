// The fish completion script: the tree as global lists, a walk over the words
// before the cursor that says where the line stands, and one `complete` line
// per subcommand, option and path value, each under a condition on that walk.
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

using detail::CompletedArg;
using detail::CompletedCommand;
using detail::fish_quoted;

// Holds only fish comments, so it runs nothing. It describes the globals that append_node_data
// writes right after it and the codes from CompletedArg::kind_code, and has to change along with
// them.
constexpr std::string_view kHeader = R"(# fish completion for @N@, generated from its command tree.
#
# fish loads it on demand from a completions or vendor_completions.d
# directory as @N@.fish; `source FILE` loads it into the running shell.

# The command at node N (0 is @N@ itself):
#   @F@_subs_N, @F@_subnodes_N  its visible subcommands and their nodes
#   @F@_helps_N                 1 when it has the built-in `help` subcommand
#   @F@_opts_N, @F@_optkinds_N  the words of its options, and what each one takes
#   @F@_poskinds_N              what each of its positionals takes
# A kind is "f" (a flag), "x" (a flag after which nothing counts: help,
# version), or the value's type, "v" (text) or "p" (a path), followed by how
# many words it takes: "1" (one), "m" (all up to the next option) or "t"
# (every later word).
)";

// The walk reads a node's lists by building a global's name in `v`, such as `__kiv_opts_2`, and
// expanding `$$v`; a global that was never set expands to nothing, which serves as the empty list.
// `positional` starts at 1 because fish counts list elements from 1. An early `return` prints no
// state, so the first cached element is empty and no `_at` condition holds. After `help help` the
// node is `none`, which no `complete` line asks for. The `complete -f` at the end turns file names
// off for the whole program, so later lines must ask for them with -F.
constexpr std::string_view kWalk = R"(
# Where the words before the cursor leave the command line, as the parser
# would see it: the node, then what may stand at the cursor: "names" (its
# subcommands), "options", "help" (command names after `help`), "path" (a
# file name). Nothing at all once no completion can help.
function @F@_state
    set -l words (commandline -opc)
    set -e words[1]
    set -l node 0
    set -l helping 0
    set -l ended 0
    set -l pending ''
    set -l running ''
    set -l positional 1
    set -l v
    set v @F@_subs_$node; set -l subs $$v
    set v @F@_subnodes_$node; set -l subnodes $$v
    set v @F@_helps_$node; set -l helps $$v
    set v @F@_opts_$node; set -l opts $$v
    set v @F@_optkinds_$node; set -l optkinds $$v
    set v @F@_poskinds_$node; set -l poskinds $$v
    for w in $words
        if test -n "$pending" # the value of the option before
            string match -qr -- '^.[mt]$' $pending; and set running $pending
            set pending ''
            continue
        end
        string match -qr -- '^.t$' $running; and continue
        if test $helping = 1
            set -l i (contains -i -- $w $subs)
            if test -n "$i"
                set node $subnodes[$i]
            else if test "$w" = help; and test "$helps" = 1
                set node none
            else
                return
            end
            set v @F@_subs_$node; set subs $$v
            set v @F@_subnodes_$node; set subnodes $$v
            set v @F@_helps_$node; set helps $$v
            continue
        end
        if test $ended = 0; and string match -qr -- '^-.' $w
            if test "$w" = --
                set ended 1
                set running ''
                continue
            end
            set running ''
            if string match -q -- '--*' $w
                set -l i (contains -i -- (string split -m 1 = -- $w)[1] $opts)
                test -n "$i"; or continue
                switch $optkinds[$i]
                    case x
                        return
                    case f
                    case '*'
                        if string match -q -- '*=*' $w
                            string match -qr -- '^.[mt]$' $optkinds[$i]; and set running $optkinds[$i]
                        else
                            set pending $optkinds[$i]
                        end
                end
                continue
            end
            set -l length (string length -- $w)
            for j in (seq 2 $length)
                set -l i (contains -i -- -(string sub -s $j -l 1 -- $w) $opts)
                test -n "$i"; or break
                switch $optkinds[$i]
                    case x
                        return
                    case f
                        continue
                end
                if test $j -lt $length
                    string match -qr -- '^.[mt]$' $optkinds[$i]; and set running $optkinds[$i]
                else
                    set pending $optkinds[$i]
                end
                break
            end
            continue
        end
        test -n "$running"; and continue # a value of a many-valued option
        if test $ended = 0; and test "$helps" = 1
            set -l i (contains -i -- $w $subs)
            if test -n "$i"
                set node $subnodes[$i]
                set positional 1
                set v @F@_subs_$node; set subs $$v
                set v @F@_subnodes_$node; set subnodes $$v
                set v @F@_helps_$node; set helps $$v
                set v @F@_opts_$node; set opts $$v
                set v @F@_optkinds_$node; set optkinds $$v
                set v @F@_poskinds_$node; set poskinds $$v
                continue
            end
            if test "$w" = help
                set helping 1
                continue
            end
            test (count $poskinds) -gt 0; or return # names no command that is offered
        end
        if test $positional -le (count $poskinds)
            switch $poskinds[$positional]
                case '?t'
                    set running $poskinds[$positional]
                case '?m'
                case '*'
                    set positional (math $positional + 1)
            end
        end
    end

    set -l state $node
    if test $helping = 1
        set -a state help
    else if test -n "$pending"
        # The option before takes this word, even one that begins with '-'.
        string match -q -- 'p?' $pending; and set -a state path
    else if string match -qr -- '^.t$' $running
        string match -q -- 'p?' $running; and set -a state path
    else
        test $ended = 0; and set -a state options
        if test -n "$running"
            string match -q -- 'p?' $running; and set -a state path
        else
            test $ended = 0; and test "$helps" = 1; and set -a state names
            if test $positional -le (count $poskinds)
                string match -q -- 'p?' $poskinds[$positional]; and set -a state path
            end
        end
    end
    printf '%s\n' $state
end

# @F@_at NODE WHAT: true when the cursor is at NODE and WHAT may stand there.
# Every `complete` line below asks; the walk runs once per command line.
function @F@_at --argument-names node what
    set -l line (commandline -cp)
    if not set -q @F@_cached_line; or test "$line" != "$@F@_cached_line"
        set -g @F@_cached_line $line
        set -g @F@_cached_state (@F@_state)
    end
    test "$@F@_cached_state[1]" = "$node"; and contains -- $what $@F@_cached_state[2..-1]
end

# File names only where a value is a path.
complete -c @P@ -f
)";

// Writes one global list, for example `set -g __kiv_subnodes_0 '1' '4'`. It has to be global
// because the walk reads it from inside a function, long after the script was loaded.
void append_list(std::string& out, std::string_view name, std::size_t node,
                 const std::vector<std::string>& words) {
  // An empty list gets no line: the walk expands the missing variable to nothing and sees a list
  // of length zero.
  if (words.empty()) return;
  out += detail::concat({"set -g ", name, "_", std::to_string(node)});
  // Each word is quoted by itself, so a word stays one list element whatever characters it has.
  // This keeps the positions in parallel lists aligned.
  for (const std::string& word : words) out += detail::concat({" ", fish_quoted(word)});
  out += '\n';
}

// Writes what the walk needs to replay a line, and nothing meant for display; the descriptions are
// put on the `complete` lines by append_completions. The suffixes here must match the names that
// kWalk assembles after `@F@`, because a mismatch would read as an empty list rather than as an
// error.
void append_node_data(std::string& out, const detail::ScriptNames& names, std::size_t index,
                      const std::vector<CompletedCommand>& nodes) {
  // Subcommand names and their nodes, and option words and their kinds, are paired by position:
  // `contains -i` in the walk gives an index into one list that is then used on the other.
  const detail::NodeLists lists = detail::node_lists(nodes, index);
  append_list(out, names.function + "_subs", index, lists.subs);
  append_list(out, names.function + "_subnodes", index, lists.subnodes);
  // The flag is stored as a one-element list. Without it the variable is missing, and the walk's
  // quoted test `"$helps" = 1` compares an empty string and fails.
  if (nodes[index].has_help_command) append_list(out, names.function + "_helps", index, {"1"});
  append_list(out, names.function + "_opts", index, lists.opts);
  append_list(out, names.function + "_optkinds", index, lists.optkinds);
  append_list(out, names.function + "_poskinds", index, lists.poskinds);
}

// `complete -c kiv -n '_kiv_at 2 names' -a 'setup' -d '...'`; fish expands
// the candidates of -a once more, hence the second quoting.
void append_candidate(std::string& out, const detail::ScriptNames& names, std::size_t node,
                      std::string_view what, std::string_view candidate,
                      std::string_view description) {
  // The condition is a small command line of its own, so it is joined first and then quoted as a
  // single argument of -n. names.program is already quoted and must not be quoted again.
  out += detail::concat(
      {"complete -c ", names.program, " -n ",
       fish_quoted(detail::concat({names.function, "_at ", std::to_string(node), " ", what})),
       " -a ", fish_quoted(fish_quoted(candidate))});
  if (!description.empty()) out += detail::concat({" -d ", fish_quoted(description)});
  out += '\n';
}

// Writes the lines that offer something at one node. Every line carries an `_at` condition with
// this node's number, so the lines for all nodes can be loaded together and only those for the
// node where the cursor stands apply.
void append_completions(std::string& out, const detail::ScriptNames& names, std::size_t index,
                        const std::vector<CompletedCommand>& nodes) {
  const CompletedCommand& node = nodes[index];
  const std::string at = std::to_string(index);
  // The same candidates are offered in two states: `names`, where a subcommand may stand, and
  // `help`, after the word `help`. A node with two visible subcommands and the built-in help thus
  // gets six lines, and a node with neither gets none.
  for (std::string_view what : {"names", "help"}) {
    for (const std::size_t child : node.children) {
      const Command& sub = *nodes[child].command;
      append_candidate(out, names, index, what, sub.name(), detail::one_line(sub.about_text()));
    }
    // The built-in help is not among the node's children, so it has to be added by hand, in both
    // states.
    if (node.has_help_command)
      append_candidate(out, names, index, what, "help", detail::help_command_about());
  }
  // The options of a node share one condition, so it is built and quoted once, outside the loop.
  const std::string condition =
      fish_quoted(detail::concat({names.function, "_at ", at, " options"}));
  // Each option becomes a single line holding both its short and its long form, so fish treats
  // them as one option with one description. This differs from the node data, where the two words
  // are separate entries.
  for (const CompletedArg& option : node.options) {
    out += detail::concat({"complete -c ", names.program, " -n ", condition});
    // fish takes the bare letter after -s and the bare name after -l, so `-m` is passed as `m` and
    // `--message` as `message`. The emptiness tests are needed as well, because substr throws when
    // the start lies past the end of the string.
    if (!option.short_word.empty())
      out += detail::concat({" -s ", fish_quoted(option.short_word.substr(1))});
    if (!option.long_word.empty())
      out += detail::concat({" -l ", fish_quoted(option.long_word.substr(2))});
    // Both forms make fish expect a value: `-r -F` also offers file names, overriding the
    // program-wide -f, while `-x` stands for -r with -f and offers none. A flag gets neither, so
    // the word after it is completed normally.
    if (option.count != detail::WordCount::None) out += option.path ? " -r -F" : " -x";
    const std::string help = option.one_line_help();
    if (!help.empty()) out += detail::concat({" -d ", fish_quoted(help)});
    out += '\n';
  }
  // One `path` line serves the whole node, however many of its arguments are paths, because the
  // condition asks the walk whether a path may stand at the cursor and not which argument it
  // belongs to.
  bool takes_path = false;
  for (const CompletedArg& arg : node.positionals) takes_path = takes_path || arg.path;
  for (const CompletedArg& arg : node.options) takes_path = takes_path || arg.path;
  if (takes_path)
    out += detail::concat({"complete -c ", names.program, " -n ",
                           fish_quoted(detail::concat({names.function, "_at ", at, " path"})),
                           " -F\n"});
}

}  // namespace

// Writes the script in the order fish runs it: the node data as globals, the two functions that
// read them, then the `complete` lines whose conditions call those functions.
std::string fish_completion(const Command& root) {
  const std::vector<CompletedCommand> nodes = detail::completed_commands(root);
  // The function prefix also begins every global's name, so it must be a valid identifier:
  // `my-tool` gives `__my_tool`. The display name is kept to one line because it is used inside
  // `#` comments, which end at a line break.
  const detail::ScriptNames names = {
      .function = "__" + detail::identifier(root.name()),
      .program = fish_quoted(root.name()),
      .name = detail::one_line(root.name()),
  };
  std::string out = names.fill(kHeader);
  for (std::size_t i = 0; i < nodes.size(); ++i) append_node_data(out, names, i, nodes);
  // Only the templates pass through `fill`; words and descriptions from the tree are appended
  // outside it, so placeholder-like text in a help string stays as written.
  out += names.fill(kWalk);
  // The second pass uses the same indexes as the first, so the number in each `_at` condition is
  // the one the walk reports from the node data.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    out += '\n';
    append_completions(out, names, i, nodes);
  }
  return out;
}

}  // namespace kiv::argparse
