#!/bin/sh
# The kiv front end: which stream each outcome goes to, and the exit status.
# Usage: front_end_test.sh PATH_TO_KIV
kiv=$1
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
expect 0 stdout 'kiv 1.11.21' -- --version
expect 0 stdout 'Vizoziv kiv messaging for Claude Code' -- --help
expect 2 stderr 'Vizoziv kiv messaging for Claude Code' --
expect 2 stderr 'Live agent subcommands' -- live
expect 2 stderr "error: the subcommand 'foobar' wasn't recognized" -- foobar
expect 2 stderr "error: invalid value 'abc' for '<SECONDS>': expected a whole number from 0 to 18446744073709551615" -- live pulse-wait abc
expect 2 stderr "error: the argument '--all' cannot be used with '--offline'" -- list --all --offline

# Words from the command line reach the terminal escaped, in errors and in
# the record alike: no escape sequence, carriage return or direction isolate
# gets through raw.
hostile=$(printf '\033]0;TITLE\007\033[2J\rfake')
expect 2 stderr "error: the subcommand '\\u{1b}]0;TITLE\\u{7}\\u{1b}[2J\\rfake' wasn't recognized" -- "$hostile"
expect 2 stderr "error: unexpected argument '--\\u{1b}[2J' found" -- list "--$(printf '\033[2J')"
expect 2 stderr "error: invalid value '1\\u{1b}[2J' for '<SECONDS>': expected a whole number from 0 to 18446744073709551615" -- live pulse-wait "$(printf '1\033[2J')"
expect 0 stdout 'Live { command: Start { id: "x\u{2067}y\u{2069}\u{fe0f}", period: None, pulse_psyche: false } }' -- live start "$(printf 'x\342\201\247y\342\201\251\357\270\217')"

# The version text is exactly one line.
"$kiv" -V >"$out"
[ "$(cat "$out")" = "kiv 1.11.21" ] && [ "$(wc -l <"$out")" = 1 ] || { echo "FAIL: kiv -V"; failures=$((failures + 1)); }

[ "$failures" = 0 ] && echo "front end: all checks passed"
exit "$failures"
