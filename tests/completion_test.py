#!/usr/bin/env python3
"""Generated completion scripts, as installed, run by the real shells.

Usage: completion_test.py SHELL SHARE CASES
  SHELL  bash, bash-completion (bash with the bash-completion package
         loading the script on demand), fish or zsh
  SHARE  the share/ directory of an installation, holding
         bash-completion/completions/NAME, zsh/site-functions/_NAME and
         fish/vendor_completions.d/NAME.fish; the scripts run the program
         NAME, which the bin/ directory beside it holds
  CASES  the table of partial command lines and the candidates each gives;
         the first word of its lines is the program NAME

The table's lines are "LINE|CANDIDATES": the cursor stands at the end of
LINE, and the shell must offer exactly the blank-separated CANDIDATES, in
any order. Blank lines and lines starting with '#' are skipped. The lines
are completed in a directory holding the files notes.md, notes.txt and
other.txt and nothing else. Where no candidate starts with the word, fish
offers those that hold its letters in order ("si" finds "session-resume"):
a line that offers nothing uses a word that no candidate holds so.

Exit status 0 when every line gives its candidates, 1 when one does not,
77 (skipped) when the shell or package is not installed, unless
KIV_REQUIRE_TOOLS is set: then a missing shell fails the test.
"""
import os
import pty
import re
import select
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
FILES = ("notes.md", "notes.txt", "other.txt")


def read_cases(path):
    cases = []
    with open(path, encoding="utf-8") as table:
        for line in table:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            partial, _, candidates = line.partition("|")
            cases.append((partial, sorted(candidates.split())))
    return cases


def skip(reason):
    if os.environ.get("KIV_REQUIRE_TOOLS"):
        print(f"FAIL: {reason}, and KIV_REQUIRE_TOOLS is set")
        sys.exit(1)
    print(f"SKIP: {reason}")
    sys.exit(SKIPPED)


def bash_words(line):
    """COMP_WORDS as bash makes them: words split at blanks, with '=' and
    ':' as words of their own, and an empty word after a final blank."""
    words = []
    for word in line.split():
        words.extend(piece for piece in re.split(r"([=:])", word) if piece)
    if line.endswith(" "):
        words.append("")
    return words


def installed_path(share):
    """The PATH with the installation's bin/ first, where the scripts find
    the program."""
    bin_dir = os.path.join(os.path.dirname(share), "bin")
    return bin_dir + os.pathsep + os.environ.get("PATH", "")


def run_bash(share, program, cases, with_package):
    if shutil.which("bash") is None:
        skip("bash is not installed")
    lines = ["set -u"]
    if with_package:
        if not os.path.exists(BASH_COMPLETION):
            skip("the bash-completion package is not installed")
        # The package finds the script through XDG_DATA_DIRS, as it finds
        # one installed below /usr/share or /usr/local/share.
        lines += [f"source {BASH_COMPLETION}", f"__load_completion {shlex.quote(program)}"]
    else:
        script = os.path.join(share, "bash-completion/completions", program)
        lines += [f"source {shlex.quote(script)}"]
    lines += [
        f"spec=$(complete -p {shlex.quote(program)}) || exit 1",
        "fn=${spec#*-F }; fn=${fn%% *}",
    ]
    for partial, _ in cases:
        words = bash_words(partial)
        lines += [
            f"COMP_LINE={shlex.quote(partial)} COMP_POINT={len(partial)}",
            "COMP_WORDS=(" + " ".join(shlex.quote(w) for w in words) + ")",
            f"COMP_CWORD={len(words) - 1}",
            "COMPREPLY=()",
            '"$fn" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"',
            # bash replaces only the piece after the last '=' or ':'.
            f"word={shlex.quote(partial.split(' ')[-1])}",
            'piece=${COMP_WORDS[COMP_CWORD]}; [[ $piece == [=:] ]] && piece=""',
            'for c in "${COMPREPLY[@]}"; do printf "%s\\n" "${word%"$piece"}$c"; done',
            "echo '<<END>>'",
        ]
    env = dict(os.environ, XDG_DATA_DIRS=share + ":/usr/share", PATH=installed_path(share))
    out = subprocess.run(["bash", "--norc", "--noprofile", "-c", "\n".join(lines)],
                         capture_output=True, text=True, env=env, check=False)
    if out.returncode != 0:
        sys.exit(f"bash failed:\n{out.stdout}{out.stderr}")
    return split_results(out.stdout, len(cases))


def run_fish(share, program, cases, home):
    if shutil.which("fish") is None:
        skip("fish is not installed")
    # fish looks in vendor_completions.d below every XDG_DATA_DIRS entry, for
    # a command it finds on the PATH.
    if shutil.which(program, path=installed_path(share)) is None:
        sys.exit(f"{program} is not installed beside {share}")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_DATA_DIRS=share + ":/usr/share",
               PATH=installed_path(share))
    completer = ("for line in $argv; complete -C $line | string replace -r '\\t.*' ''; "
                 "echo '<<END>>'; end")
    out = subprocess.run(["fish", "-c", completer, "--"] + [p for p, _ in cases],
                         capture_output=True, text=True, env=env, check=False)
    if out.returncode != 0:
        sys.exit(f"fish failed:\n{out.stdout}{out.stderr}")
    return split_results(out.stdout, len(cases))


# Run in the zsh under test: load compinit with the installed function, and
# print each match the completion system adds, between two markers.
ZSH_SETUP = r"""
fpath=(%(site)s $fpath)
autoload -U compinit && compinit -C -d %(dump)s
zmodload zsh/zutil
bindkey '^I' complete-word
zstyle ':completion:*' insert-tab false
# The completion system empties these lists before each use: the functions
# put themselves back for the next line. The second neither lists nor
# inserts anything, so that the next line can be typed at once.
compprefuncs=(_test_begin)
comppostfuncs=(_test_end)
_test_begin() { compprefuncs=(_test_begin); print -r -- '<<BEGIN>>' }
_test_end() {
  comppostfuncs=(_test_end)
  compstate[list]=''
  compstate[insert]=''
  print -r -- '<<END>>'
}
compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
    builtin compadd "$@"
    return
  fi
  local -a hits
  local -A given
  builtin compadd -A hits "$@"
  zparseopts -E -A given P: p:
  local hit
  for hit in $hits; do print -r -- "<<C>>$IPREFIX${given[-P]}${given[-p]}$hit"; done
  builtin compadd "$@"
}
"""


class Terminal:
    """An interactive zsh on a pseudo-terminal."""

    def __init__(self, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvpe("zsh", ["zsh", "-f", "-i"], env)
        self.output = b""

    def type(self, text):
        os.write(self.fd, text.encode())

    def read_until(self, marker, seconds=30):
        """The output up to `marker`, which is consumed with it; None when it
        does not come in time."""
        deadline = time.time() + seconds
        while marker not in self.output and time.time() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            self.output += chunk
        if marker not in self.output:
            return None
        text, _, self.output = self.output.partition(marker)
        return text.decode(errors="replace")

    def close(self):
        try:
            os.kill(self.pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def run_zsh(share, cases, home):
    if shutil.which("zsh") is None:
        skip("zsh is not installed")
    site = os.path.join(share, "zsh/site-functions")
    dump = os.path.join(home, "zcompdump")
    # compinit reads every function of $fpath once into a dump, which the
    # session then loads without looking again.
    subprocess.run(["zsh", "-f", "-c", 'fpath=("$1" $fpath); autoload -U compinit; '
                    'compinit -u -d "$2"', "zsh", site, dump], check=True)
    setup = os.path.join(home, "setup.zsh")
    with open(setup, "w", encoding="utf-8") as script:
        script.write(ZSH_SETUP % {"site": shlex.quote(site), "dump": shlex.quote(dump)})
    terminal = Terminal(dict(os.environ, HOME=home, ZDOTDIR=home, TERM="dumb", PS1="> ",
                             PATH=installed_path(share)))
    results = []
    try:
        # Sourced from a file, so that the terminal's echo of it holds no marker.
        terminal.type(f"source {shlex.quote(setup)}\n")
        for partial, _ in cases:
            # Each line is typed afresh over the last one (^U clears it).
            terminal.type("\x15" + partial + "\t")
            if terminal.read_until(b"<<BEGIN>>") is None:
                sys.exit(f"zsh did not complete {partial!r}")
            text = terminal.read_until(b"<<END>>")
            if text is None:
                sys.exit(f"zsh did not finish completing {partial!r}")
            results.append(sorted(set(re.findall(r"<<C>>([^\r\n]*)", text))))
    finally:
        terminal.close()
    return results


def split_results(stdout, count):
    results = []
    current = []
    for line in stdout.split("\n"):
        if line == "<<END>>":
            results.append(sorted(current))
            current = []
        elif line:
            current.append(line)
    if len(results) != count:
        sys.exit(f"expected {count} results, got {len(results)}:\n{stdout}")
    return results


def main():
    shell, share, cases_file = sys.argv[1:4]
    share = os.path.abspath(share)
    cases = read_cases(cases_file)
    program = cases[0][0].split()[0]
    with tempfile.TemporaryDirectory() as work:
        home = os.path.join(work, "home")
        files = os.path.join(work, "files")
        os.makedirs(home)
        os.makedirs(files)
        for name in FILES:
            open(os.path.join(files, name), "w", encoding="utf-8").close()
        os.chdir(files)
        if shell == "bash":
            results = run_bash(share, program, cases, with_package=False)
        elif shell == "bash-completion":
            results = run_bash(share, program, cases, with_package=True)
        elif shell == "fish":
            results = run_fish(share, program, cases, home)
        elif shell == "zsh":
            results = run_zsh(share, cases, home)
        else:
            sys.exit(f"unknown shell {shell!r}")
    failures = 0
    for (partial, expected), got in zip(cases, results):
        if got != expected:
            failures += 1
            print(f"FAIL: {shell}: {partial!r}: got {got}, want {expected}")
    print(f"{shell}: {len(cases) - failures} of {len(cases)} lines complete as the table says")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
