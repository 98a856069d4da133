// The fish completion script: an adapter that asks the program itself (see
// kiv/argparse/complete.h) and hands its candidates, with their about and
// help texts as descriptions, to fish.
#include <string>
#include <string_view>

#include "generate/completion_model.h"
#include "generate/text_template.h"
#include "kiv/argparse/complete.h"
#include "kiv/argparse/generators.h"
#include "kiv/text/shell.h"

namespace kiv::argparse {
namespace {

// `$words[2..-1]` drops the program name, and "$cur" is quoted so that an empty word still arrives
// as an argument. The first line is split once, at its tab. With the prefix "--out=", 6 characters
// long, the file part starts at 7, as fish counts from 1, and each path is printed with the prefix
// back in front. `-f` turns off fish's own file names, so paths appear only when the function
// prints them.
constexpr std::string_view kScript = R"(# fish completion for @N@, generated from its command tree.
#
# fish loads it on demand from a completions or vendor_completions.d
# directory as @N@.fish; `source FILE` loads it into the running shell.
#
# @N@ itself completes: run with @V@=fish and the words after its
# name up to the cursor, it prints "files" and the prefix of the file names
# on the first line where fish lists file names, then a candidate a line,
# with its description after a tab.

function @F@_complete
    set -l words (commandline -opc)
    set -l cur (commandline -ct | string unescape)
    set -l reply (@V@=fish command @P@ $words[2..-1] "$cur" 2>/dev/null </dev/null)
    set -l head (string split -m 1 \t -- $reply[1])
    if test "$head[1]" = files
        set -l value (string sub -s (math (string length -- "$head[2]") + 1) -- "$cur")
        for path in (__fish_complete_path "$value")
            printf '%s\n' "$head[2]$path"
        end
    end
    string join \n -- $reply[2..-1]
end

complete -c @P@ -f -a '(@F@_complete)'
)";

}  // namespace

// The script appends "_complete", so "kiv" gives `__kiv_complete`. The program needs fish_word,
// because fish's quoting rules differ from those of sh.
std::string fish_completion(const Command& root) {
  const detail::ScriptNames names = {
      .function = "__" + detail::identifier(root.name()),
      .program = text::fish_word(root.name()),
      .name = detail::one_line(root.name()),
      .variable = completion_variable(root),
  };
  return names.fill(kScript);
}

}  // namespace kiv::argparse
