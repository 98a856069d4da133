#!/usr/bin/env bash
# Whole-process cost of the harness as the cases grow, against GoogleTest
# on the same trivial cases: a full run, --list, and a filter that selects
# 1% of the cases, in thread mode, worker mode (KIV_TEST_ISOLATION=process)
# and per-case mode (KIV_TEST_ISOLATION=case); then the 48-case programs
# against an empty main. Timed with hyperfine (Debian: apt-get install
# hyperfine); medians and the target ratios are printed at the end.
#
# Usage: bench/scale.sh [BUILD_DIR]        (default: build/scale)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/scale}
results=$build/scale-results
mkdir -p "$results"

cmake --preset release -B "$build" -DKIV_SCALE_BENCH=ON >/dev/null
cmake --build "$build" --target cli_parse harness_trivial_suite harness_empty_main fork_floor \
  harness_trivial_0 harness_trivial_1000 harness_trivial_10000 gtest_trivial_1000 gtest_trivial_10000

b=$build
time_group() { # NAME RUNS COMMAND...
  local name=$1 runs=$2
  shift 2
  hyperfine -N --style basic --warmup 2 --runs "$runs" --export-json "$results/$name.json" "$@"
}
in_mode() { echo "env KIV_TEST_ISOLATION=$1 ${*:2}"; }

"$b/bench/fork_floor" 2000 >"$results/fork_floor.txt"
"$b/bench/fork_floor" 2000 >>"$results/fork_floor.txt"

time_group small 40 \
  "env $b/tests/harness/harness_empty_main" \
  "$(in_mode thread "$b/tests/harness/harness_trivial_suite")" \
  "$(in_mode process "$b/tests/harness/harness_trivial_suite")" \
  "$(in_mode case "$b/tests/harness/harness_trivial_suite")" \
  "$(in_mode thread "$b/tests/cli_parse/cli_parse")" \
  "$(in_mode process "$b/tests/cli_parse/cli_parse")" \
  "$(in_mode case "$b/tests/cli_parse/cli_parse")" \
  "$(in_mode thread "$b/bench/harness_trivial_0")"

for n in 1000 10000; do
  h=$b/bench/harness_trivial_$n
  g=$b/bench/gtest_trivial_$n
  # case_000 selects 100 of 10,000 cases, case_0000 10 of 1,000.
  filter=$([ "$n" = 1000 ] && echo case_0000 || echo case_000)
  runs=$([ "$n" = 1000 ] && echo 20 || echo 10)
  time_group "full_$n" "$runs" \
    "$(in_mode thread "$h")" "$(in_mode process "$h")" "$(in_mode thread "$g")"
  # The fork floor side by side with the per-case run, under the same load.
  time_group "case_$n" 3 "$(in_mode case "$h")" "$b/bench/fork_floor $n"
  time_group "list_$n" 20 "$(in_mode thread "$h" --list)" "$(in_mode thread "$g" --gtest_list_tests)"
  time_group "filter_$n" 20 \
    "$(in_mode thread "$h" "$filter")" "$(in_mode process "$h" "$filter")" \
    "$(in_mode case "$h" "$filter")" "$(in_mode thread "$g" "--gtest_filter=Trivial.$filter*")"
done

python3 bench/scale_summary.py "$results" "$(nproc)"
