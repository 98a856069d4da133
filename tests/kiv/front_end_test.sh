#!/bin/sh
# The kiv front end: which stream each outcome goes to, and the exit status.
# Usage: front_end_test.sh PATH_TO_KIV VERSION   (VERSION: the project's)
kiv=$1
version=$2
failures=0
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# expect STATUS STREAM FIRST_LINE -- ARGS...: runs kiv ARGS, checks the exit
# status, that STREAM (stdout|stderr) starts with FIRST_LINE and the other
# stream is empty.
expect() {
  status=$1 stream=$2 first=$3
  shift 4
  "$kiv" "$@" >"$out" 2>"$err"
  actual=$?
  if [ "$stream" = stdout ]; then shown=$out quiet=$err; else shown=$err quiet=$out; fi
  line=$(head -n 1 "$shown")
  if [ "$actual" != "$status" ] || [ "$line" != "$first" ] || [ -s "$quiet" ]; then
    echo "FAIL: kiv $*: status $actual (want $status), $stream starts with '$line' (want '$first')"
    failures=$((failures + 1))
  fi
}

expect 0 stdout 'Send { target: "target", from: Some("from"), reply_to: None, deferred: false }' -- send target from
expect 0 stdout 'Live { command: Start { id: "doyle", period: Some(60), pulse_psyche: false } }' -- live start doyle --period 60
expect 0 stdout 'HookCheck' -- hook-check
expect 0 stdout "kiv $version" -- --version
expect 0 stdout 'Vizoziv kiv messaging for Claude Code' -- --help
expect 2 stderr 'Vizoziv kiv messaging for Claude Code' --
expect 2 stderr 'Live agent subcommands' -- live
expect 2 stderr "error: the subcommand 'foobar' wasn't recognized" -- foobar
expect 2 stderr "error: invalid value 'abc' for '<SECONDS>': expected a whole number from 0 to 18446744073709551615" -- live pulse-wait abc
expect 2 stderr "error: the argument '--all' cannot be used with '--offline'" -- list --all --offline
expect 2 stderr "error: the value '-5' for '--timeout <TIMEOUT>' starts with '-', so it must be attached: '--timeout=-5'" -- poll myid --timeout -5
expect 2 stderr "error: unexpected argument '--all' found" -- stop -- a --all

# After "--" the tip says why the option was not one, and never repeats it.
"$kiv" stop -- a --all 2>"$err"
grep -q "^  tip: '--all' was taken as a value because it comes after '--'\$" "$err" && ! grep -q similar "$err" ||
  { echo "FAIL: kiv stop -- a --all: $(cat "$err")"; failures=$((failures + 1)); }

# Words from the command line reach the terminal escaped, in errors and in
# the record alike: no escape sequence, carriage return or direction isolate
# gets through raw.
hostile=$(printf '\033]0;TITLE\007\033[2J\rfake')
expect 2 stderr "error: the subcommand '\\u{1b}]0;TITLE\\u{7}\\u{1b}[2J\\rfake' wasn't recognized" -- "$hostile"
expect 2 stderr "error: unexpected argument '--\\u{1b}[2J' found" -- list "--$(printf '\033[2J')"
expect 2 stderr "error: invalid value '1\\u{1b}[2J' for '<SECONDS>': expected a whole number from 0 to 18446744073709551615" -- live pulse-wait "$(printf '1\033[2J')"
expect 0 stdout 'Live { command: Start { id: "x\u{2067}y\u{2069}\u{fe0f}", period: None, pulse_psyche: false } }' -- live start "$(printf 'x\342\201\247y\342\201\251\357\270\217')"

# Asked by a completion script, with KIV_COMPLETE naming its shell, kiv
# answers with what may stand at the cursor (the last word) and runs nothing
# of the line: no record, no help. A shell it writes no script for is an
# error; the variable set but empty asks nothing.
completes() {
  shell=$1 status=$2 expected=$3
  shift 4
  KIV_COMPLETE=$shell "$kiv" "$@" >"$out" 2>"$err"
  actual=$?
  if [ "$actual" != "$status" ] || [ "$(cat "$out")" != "$expected" ]; then
    echo "FAIL: KIV_COMPLETE=$shell kiv $*: status $actual (want $status), standard output '$(cat "$out")' (want '$expected')"
    failures=$((failures + 1))
  fi
}
completes bash 0 "$(printf 'none\nlist\nlive\nlist-working')" -- li
completes zsh 0 "$(printf 'value\tFROM')" -- send target from
completes fish 0 none -- --help ''
completes tcsh 2 '' -- li
grep -qx 'error: KIV_COMPLETE must name bash, zsh or fish' "$err" ||
  { echo "FAIL: KIV_COMPLETE=tcsh kiv li: $(cat "$err")"; failures=$((failures + 1)); }
completes '' 0 "kiv $version" -- --version

# The version text is exactly one line.
"$kiv" -V >"$out"
[ "$(cat "$out")" = "kiv $version" ] && [ "$(wc -l <"$out")" = 1 ] || { echo "FAIL: kiv -V"; failures=$((failures + 1)); }

# Standard output that cannot be written: full, closed, or a pipe without a
# reader while SIGPIPE is ignored. Whatever kiv had to write, it says why on
# standard error, in one line, and exits with 1.
fifo=$(mktemp -u)
mkfifo "$fifo"
trap 'rm -f "$out" "$err" "$fifo"' EXIT
# fd 5 writes to a pipe whose only reader (fd 4) is closed at once; opening
# the reader first lets the writer's open return.
# shellcheck disable=SC2094 # the same pipe, read and written on purpose
exec 4<>"$fifo" 5>"$fifo" 4<&-
unwritable() {
  where=$1 reason=$2
  shift 2
  case $where in
    full) "$kiv" "$@" >/dev/full 2>"$err" ;;
    closed) "$kiv" "$@" >&- 2>"$err" ;;
    pipe) (trap '' PIPE && exec "$kiv" "$@" >&5 2>"$err") ;;
  esac
  actual=$?
  message="error: cannot write to standard output: $reason"
  if [ "$actual" != 1 ] || [ "$(cat "$err")" != "$message" ] || [ "$(wc -l <"$err")" != 1 ]; then
    echo "FAIL: kiv $* to a $where output: status $actual (want 1), standard error '$(cat "$err")' (want '$message')"
    failures=$((failures + 1))
  fi
}
for args in --help --version -V 'help live' 'send target from' 'live start doyle --period 60'; do
  # shellcheck disable=SC2086 # the words of each command line are split on purpose
  unwritable full 'No space left on device' $args
  # shellcheck disable=SC2086
  unwritable closed 'Bad file descriptor' $args
  # shellcheck disable=SC2086
  unwritable pipe 'Broken pipe' $args
done

# With SIGPIPE at its default, a pipe without a reader ends kiv by that signal,
# as it does any command-line tool, and nothing is written to standard error.
# env sets the default here, whatever disposition this script inherited.
env --default-signal=PIPE "$kiv" --help >&5 2>"$err"
actual=$?
if [ "$actual" != 141 ] || [ -s "$err" ]; then
  echo "FAIL: kiv --help to a pipe without a reader: status $actual (want 141, SIGPIPE), standard error '$(cat "$err")'"
  failures=$((failures + 1))
fi
exec 5>&-

# An error that cannot be written keeps its status: nothing else is left to say.
for args in foobar '' 'live pulse-wait abc'; do
  # shellcheck disable=SC2086
  "$kiv" $args >"$out" 2>/dev/full
  actual=$?
  if [ "$actual" != 2 ] || [ -s "$out" ]; then
    echo "FAIL: kiv $args with a full standard error: status $actual (want 2), standard output '$(cat "$out")'"
    failures=$((failures + 1))
  fi
done

[ "$failures" = 0 ] && echo "front end: all checks passed"
exit "$failures"
