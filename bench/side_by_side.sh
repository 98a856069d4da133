#!/usr/bin/env bash
# The harness beside the other test frameworks on the same trivial cases
# (bench/make_trivial_suite.py), whole processes timed with hyperfine
# (Debian: apt-get install hyperfine): whole runs, a filter selecting one
# case against one selecting none, --list, the harness's worker and
# per-case modes, the self-registered cases against the constant registry,
# and the fork floor (bench/fork_floor: fork, _exit, wait). GoogleTest,
# Catch2 2.x and doctest are timed where they are installed (Debian:
# libgtest-dev, catch2, doctest-dev) and left out otherwise. Prints a table
# of medians and the target ratios (bench/side_by_side_summary.py).
#
# Usage: bench/side_by_side.sh [BUILD_DIR]        (default: build/scale)
# WORKERS=N gives the harness N workers (KIV_TEST_THREADS; default 2, as
# on a two-core machine); CPUS=LIST runs everything under `taskset -c LIST`
# (default: unpinned); ROUNDS=N sets the rounds of the short groups
# (default 8).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/scale}
cpus=${CPUS:-}
workers=${WORKERS:-2}
rounds=${ROUNDS:-8}
results=$build/side-by-side
rm -rf "$results"
mkdir -p "$results"

cmake --preset release -B "$build" -DKIV_SCALE_BENCH=ON >/dev/null
cmake --build "$build" --target all >/dev/null

# Every program is timed from a copy in one folder: how a file was written
# changes how fast its pages fault in (a freshly linked program can start
# tens of microseconds slower than a copy of it), and the copies are
# written alike.
b=$results/bin
mkdir -p "$b"
for program in "$build"/bench/*_trivial_* "$build/bench/fork_floor" \
  "$build/tests/harness/harness_empty_main"; do
  [ -x "$program" ] && [ -f "$program" ] && cp "$program" "$b/"
done
pin=()
[ -z "$cpus" ] || pin=(taskset -c "$cpus")
# group NAME ROUNDS BATCH LABEL COMMAND [LABEL COMMAND]...: the commands
# whose program was built, each under its label, timed by hyperfine in
# ROUNDS rounds of BATCH runs, one command after another in each round, so
# that what else the machine does meanwhile falls on all of them alike.
# A command's leading VAR=VALUE words are its environment, which hyperfine
# passes on: every program is started directly, none through env.
group() {
  local name=$1 rounds=$2 batch=$3 labels=() variables=() commands=()
  shift 3
  while (($#)); do
    local label=$1 words=() vars=() word
    read -ra words <<<"$2"
    shift 2
    while [[ ${words[0]} == *=* ]]; do
      vars+=("${words[0]}")
      words=("${words[@]:1}")
    done
    [ -x "${words[0]}" ] || continue
    labels+=("$label")
    variables+=("${vars[*]}")
    commands+=("${pin[*]} ${words[*]}")
  done
  local round i
  for ((round = 0; round < rounds; ++round)); do
    for i in "${!commands[@]}"; do
      # shellcheck disable=SC2086 # the variables are words
      env ${variables[$i]} hyperfine -N -i --style none --warmup 1 --runs "$batch" \
        -n "${labels[$i]}" --export-json "$results/$name.$round.$i.json" "${commands[$i]}" \
        >/dev/null 2>&1
    done
  done
  echo "timed $name"
}
harness() { echo "KIV_TEST_THREADS=$workers KIV_TEST_ISOLATION=$1 $b/harness_${2}_$3 ${*:4}"; }

"${pin[@]}" "$b/fork_floor" 2000 >"$results/fork_floor.txt"

group small "$rounds" 10 \
  "empty main" "$b/harness_empty_main" \
  "harness 0" "$(harness thread trivial 0)" \
  "harness 48" "$(harness thread trivial 48)" \
  "harness 48 worker" "$(harness process trivial 48)" \
  "harness 48 case" "$(harness case trivial 48)" \
  "harness 48 registered" "$(harness thread registered_trivial 48)" \
  "gtest 48" "$b/gtest_trivial_48" \
  "catch2 48" "$b/catch2_trivial_48" \
  "doctest 48" "$b/doctest_trivial_48"

group filter_48 "$rounds" 10 \
  "harness 48 one" "$(harness thread trivial 48 --exact case_00001)" \
  "harness 48 none" "$(harness thread trivial 48 --exact nothing)" \
  "gtest 48 one" "$b/gtest_trivial_48 --gtest_filter=Trivial.case_00001" \
  "gtest 48 none" "$b/gtest_trivial_48 --gtest_filter=nothing" \
  "catch2 48 one" "$b/catch2_trivial_48 case_00001" \
  "catch2 48 none" "$b/catch2_trivial_48 nothing" \
  "doctest 48 one" "$b/doctest_trivial_48 -tc=case_00001" \
  "doctest 48 none" "$b/doctest_trivial_48 -tc=nothing"

group full_1000 "$rounds" 5 \
  "harness 1000" "$(harness thread trivial 1000)" \
  "harness 1000 worker" "$(harness process trivial 1000)" \
  "harness 1000 registered" "$(harness thread registered_trivial 1000)" \
  "gtest 1000" "$b/gtest_trivial_1000" \
  "catch2 1000" "$b/catch2_trivial_1000" \
  "doctest 1000" "$b/doctest_trivial_1000"

group list_1000 "$rounds" 10 \
  "harness 1000 list" "$(harness thread trivial 1000 --list)" \
  "gtest 1000 list" "$b/gtest_trivial_1000 --gtest_list_tests" \
  "catch2 1000 list" "$b/catch2_trivial_1000 --list-tests" \
  "doctest 1000 list" "$b/doctest_trivial_1000 --list-test-cases"

group filter_1000 "$rounds" 10 \
  "harness 1000 one" "$(harness thread trivial 1000 --exact case_00001)" \
  "gtest 1000 one" "$b/gtest_trivial_1000 --gtest_filter=Trivial.case_00001" \
  "catch2 1000 one" "$b/catch2_trivial_1000 case_00001" \
  "doctest 1000 one" "$b/doctest_trivial_1000 -tc=case_00001"

# The per-case runs beside the fork floor, under the same load; with one
# worker too, which forks one process at a time as the floor does.
group case_1000 3 1 \
  "harness 1000 case" "$(harness case trivial 1000)" \
  "harness 1000 case 1 worker" "$(workers=1 harness case trivial 1000)" \
  "fork floor 1000" "$b/fork_floor 1000"

group full_10000 "$rounds" 2 \
  "harness 10000" "$(harness thread trivial 10000)" \
  "harness 10000 worker" "$(harness process trivial 10000)" \
  "gtest 10000" "$b/gtest_trivial_10000"

python3 bench/side_by_side_summary.py "$results" "${cpus:-all}" "$workers"
