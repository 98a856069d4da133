#!/usr/bin/env bash
# What capturing a loud case costs: a case that writes 200 MB through
# std::cout and fails, run in each isolation mode with capture, with
# --no-capture, and with capture and a JUnit report file. Prints the peak
# resident memory and the wall time of each run (GNU time, Debian package
# `time`), then the two targets: peak memory under 64 MB with capture, and
# a captured run at most twice the --no-capture run of the same mode.
#
# Usage: bench/capture_cost.sh [BUILD_DIR] [BYTES]   (default: build/release, 200000000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
bytes=${2:-200000000}
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target harness_faults >/dev/null
program=$build/tests/harness/harness_faults
report=$(mktemp)
trap 'rm -f "$report"' EXIT

# measure MODE ARGS...: "PEAK_KB SECONDS" of the best of three runs.
measure() {
  local mode=$1 best_kb="" best_s=""
  shift
  for _ in 1 2 3; do
    local figures
    figures=$(env KIV_TEST_ISOLATION="$mode" FAULTS_LOUD_BYTES="$bytes" \
      /usr/bin/time -f "%M %e" "$program" --include-ignored --exact loud_failure "$@" \
      2>&1 >/dev/null | tail -1 || true)  # the case fails by design
    local kb=${figures% *} s=${figures#* }
    if [ -z "$best_s" ] || awk "BEGIN { exit !($s < $best_s) }"; then best_s=$s; fi
    if [ -z "$best_kb" ] || [ "$kb" -lt "$best_kb" ]; then best_kb=$kb; fi
  done
  echo "$best_kb $best_s"
}

missed=0
printf '%-8s %-22s %10s %9s\n' mode run "peak MB" seconds
for mode in thread process case; do
  read -r free_kb free_s < <(measure "$mode" --no-capture)
  read -r kept_kb kept_s < <(measure "$mode")
  read -r xml_kb xml_s < <(XML_OUTPUT_FILE=$report measure "$mode")
  for row in "--no-capture $free_kb $free_s" "captured $kept_kb $kept_s" \
             "captured+XML $xml_kb $xml_s"; do
    read -r name kb s <<<"$row"
    printf '%-8s %-22s %10.1f %9.2f\n' "$mode" "$name" "$(awk "BEGIN { print $kb / 1024 }")" "$s"
  done
  ratio=$(awk "BEGIN { printf \"%.2f\", $kept_s / ($free_s > 0.01 ? $free_s : 0.01) }")
  echo "$mode: captured / --no-capture time = $ratio (target at most 2)"
  for kb in "$kept_kb" "$xml_kb"; do
    if [ "$kb" -ge $((64 * 1024)) ]; then echo "$mode: peak over 64 MB"; missed=1; fi
  done
  if awk "BEGIN { exit !($ratio > 2) }"; then echo "$mode: capture costs over 2x"; missed=1; fi
done
exit $missed
