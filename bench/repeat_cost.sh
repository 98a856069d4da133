#!/usr/bin/env bash
# What --repeat saves over a shell loop: the trivial suite (48 cases that do
# nothing) run 100 times by `--repeat 100` in one process, and by a shell
# loop that starts the program 100 times; once for the whole suite and once
# for one case (`--exact trivial_00`, the loop a flaky case gets). Each
# figure is the best wall time of three, in each isolation mode.
#
# Usage: bench/repeat_cost.sh [BUILD_DIR] [PASSES]   (default: build/release, 100)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
passes=${2:-100}
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target harness_trivial_suite >/dev/null
program=$build/tests/harness/harness_trivial_suite

# best COMMAND...: the best of three wall times, in seconds.
best() {
  local best_s=""
  for _ in 1 2 3; do
    local start end s
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    s=$(awk "BEGIN { printf \"%.3f\", $end - $start }")
    if [ -z "$best_s" ] || awk "BEGIN { exit !($s < $best_s) }"; then best_s=$s; fi
  done
  echo "$best_s"
}

repeated() { "$program" --repeat "$passes" "$@"; }
looped() {
  for _ in $(seq "$passes"); do "$program" "$@"; done
}

printf '| Mode | Selection | --repeat %s | shell loop of %s runs | loop / repeat |\n' "$passes" "$passes"
printf '|---|---|---|---|---|\n'
for mode in threads workers cases; do
  case $mode in
    threads) isolation=thread ;;
    workers) isolation=process ;;
    cases) isolation=case ;;
  esac
  export KIV_TEST_ISOLATION=$isolation
  for selection in "48 cases" "1 case"; do
    if [ "$selection" = "1 case" ]; then args=(--exact trivial_00); else args=(); fi
    r=$(best repeated "${args[@]}")
    l=$(best looped "${args[@]}")
    printf '| %s | %s | %s s | %s s | %s |\n' "$isolation" "$selection" "$r" "$l" \
      "$(awk "BEGIN { printf \"%.1fx\", $l / $r }")"
  done
done
