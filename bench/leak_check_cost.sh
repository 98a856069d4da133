#!/bin/sh
# What looking for leaked processes costs a case in worker mode, counted by
# callgrind: the instructions of the worker's search after each case (when
# nothing is left: one waitpid, no /proc read), beside the worker's own per
# case. Usage: bench/leak_check_cost.sh PROGRAM CASES [ARGS...]
#   PROGRAM: a program of CASES trivial cases (bench/make_trivial_suite.py)
set -eu
program=$1
cases=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
KIV_TEST_ISOLATION=process KIV_TEST_THREADS=1 valgrind --tool=callgrind \
  --callgrind-out-file="$scratch/cg.%p" "$program" -q "$@" >/dev/null 2>"$scratch/valgrind.err"
# The worker is the process whose profile holds run_case.
for profile in "$scratch"/cg.*; do
  annotated=$(callgrind_annotate --inclusive=yes "$profile" 2>/dev/null)
  echo "$annotated" | grep -q 'run_case(' || continue
  total=$(echo "$annotated" | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,)
  search=$(echo "$annotated" |
    sed -n 's/^ *\([0-9,]*\) .*=> .*\(end_leaked_processes\|encode_leaked_processes\).*/\1/p' |
    tr -d , | awk '{ sum += $1 } END { print sum + 0 }')
  echo "worker: $((total / cases)) instructions a case, of which the leak search $((search / cases))"
done
