#!/usr/bin/env bash
# What a case that fails two million continuing checks costs (a wrong
# constant in a lookup table): the verdict program's
# two_million_failed_checks, run in each isolation mode and console format.
# Prints the peak resident memory (GNU time, Debian package `time`), the
# wall time and the bytes written to standard output of each run, then the
# targets: peak memory under 64 MB, and output under 1 MB, as a case keeps
# its first 100 and last 10 failed checks and counts the others.
#
# Usage: bench/failed_checks_cost.sh [BUILD_DIR]   (default: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target harness_verdict >/dev/null
program=$build/tests/harness/harness_verdict
out=$(mktemp)
trap 'rm -f "$out"' EXIT

missed=0
printf '%-8s %-7s %10s %9s %12s\n' mode format "peak MB" seconds "stdout bytes"
for mode in thread process case; do
  for format in pretty terse json junit; do
    # The case fails by design.
    figures=$(env KIV_TEST_ISOLATION="$mode" KIV_TEST_UNSTABLE=1 /usr/bin/time -f "%M %e" \
      "$program" -Z unstable-options --format "$format" --include-ignored \
      --exact two_million_failed_checks 2>&1 >"$out" | tail -1 || true)
    kb=${figures% *} s=${figures#* }
    bytes=$(wc -c <"$out")
    printf '%-8s %-7s %10.1f %9.2f %12d\n' "$mode" "$format" \
      "$(awk "BEGIN { print $kb / 1024 }")" "$s" "$bytes"
    if ! grep -q "2,098,066 more failed checks" "$out"; then
      echo "$mode $format: the count of failed checks not kept is missing"
      missed=1
    fi
    if [ "$kb" -ge $((64 * 1024)) ]; then echo "$mode $format: peak over 64 MB"; missed=1; fi
    if [ "$bytes" -ge $((1024 * 1024)) ]; then echo "$mode $format: output over 1 MB"; missed=1; fi
  done
done
exit $missed
