#!/usr/bin/env bash
# What a test file costs to compile: ten trivial cases (parse a short
# decimal with std::from_chars, check the value) written for the harness
# (kiv/harness.h alone, with its main), for GoogleTest (main from
# gtest_main, Debian libgtest-dev) and for doctest (its main in the file,
# Debian doctest-dev), plus a one-case harness file; each compiled to an
# object at -O0 -g and at -O2, once per round, round after round. Prints
# the median wall time and CPU time (GNU time, Debian package `time`) and
# the preprocessed line count of each file. doctest is a point of
# comparison only: nothing in the build needs it.
#
# With BASELINE_TREE (another checkout, such as one made by `git worktree
# add /tmp/before COMMIT`), its harness headers are timed beside this
# tree's on the same files.
#
# Usage: bench/compile_time.sh [ROUNDS] [BASELINE_TREE]   (default: 5 rounds, none)
#        CXX=clang++ bench/compile_time.sh                (default compiler: g++)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
baseline=${2:-}
cxx=${CXX:-g++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# cases FRAMEWORK COUNT: the file's cases, each parsing its own number.
cases() {
  local framework=$1 count=$2 i
  for ((i = 0; i < count; ++i)); do
    local value=$((i * 7 + 10))
    case $framework in
      harness)
        echo "const kiv::harness::Registered parse_$i = kiv::harness::test(\"parse_$i\", [] {"
        echo "  kiv::harness::require_eq(parse(\"$value\"), $value);"
        echo "});" ;;
      gtest) echo "TEST(Parse, parse_$i) { EXPECT_EQ(parse(\"$value\"), $value); }" ;;
      doctest) echo "TEST_CASE(\"parse_$i\") { CHECK(parse(\"$value\") == $value); }" ;;
    esac
  done
}

parse_function='int parse(std::string_view text) {
  int value = -1;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}'

write_sources() {
  local count
  for count in 1 10; do
    {
      echo '#include "kiv/harness.h"'
      echo '#include <charconv>'
      echo '#include <string_view>'
      echo 'namespace {'
      echo "$parse_function"
      cases harness "$count"
      echo '}  // namespace'
      echo 'int main(int argc, char** argv) { return kiv::harness::run(argc, argv); }'
    } >"$work/harness_$count.cpp"
  done
  {
    echo '#include <gtest/gtest.h>'
    echo '#include <charconv>'
    echo '#include <string_view>'
    echo 'namespace {'
    echo "$parse_function"
    echo '}  // namespace'
    cases gtest 10
  } >"$work/gtest_10.cpp"
  {
    echo '#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN'
    echo '#include <doctest/doctest.h>'
    echo '#include <charconv>'
    echo '#include <string_view>'
    echo 'namespace {'
    echo "$parse_function"
    echo '}  // namespace'
    cases doctest 10
  } >"$work/doctest_10.cpp"
}

write_sources
# NAME|INCLUDE_DIR|SOURCE, one per file timed.
targets=("harness 1 case|src/harness/include|harness_1.cpp"
  "harness 10 cases|src/harness/include|harness_10.cpp")
if [ -n "$baseline" ]; then
  targets+=("baseline harness 1 case|$baseline/src/harness/include|harness_1.cpp"
    "baseline harness 10 cases|$baseline/src/harness/include|harness_10.cpp")
fi
targets+=("GoogleTest 10 cases|.|gtest_10.cpp" "doctest 10 cases, its main|.|doctest_10.cpp")

echo "compiler: $($cxx --version | head -1); $runs rounds; $(nproc) cores"
# Round after round, every file once in each, so that a change of load
# while the script runs touches all of them alike.
times=$work/times.txt
for ((round = 0; round <= runs; ++round)); do  # round 0 warms the caches
  for flags in "-O0 -g" "-O2"; do
    for target in "${targets[@]}"; do
      IFS='|' read -r name include source <<<"$target"
      /usr/bin/time -f "%e %U %S" -o "$work/time.txt" \
        $cxx -std=c++20 $flags -I"$include" -c "$work/$source" -o "$work/out.o"
      if [ "$round" -gt 0 ]; then echo "$flags|$name|$(cat "$work/time.txt")" >>"$times"; fi
    done
  done
done

for flags in "-O0 -g" "-O2"; do
  echo
  echo "$flags: median wall time, median CPU time (user + system), preprocessed lines"
  for target in "${targets[@]}"; do
    IFS='|' read -r name include source <<<"$target"
    lines=$($cxx -std=c++20 -E -I"$include" "$work/$source" | wc -l)
    python3 -c 'import statistics, sys
flags, name, path = sys.argv[1:4]
rows = [line.rstrip("\n").split("|") for line in open(path)]
runs = [row[2].split() for row in rows if row[0] == flags and row[1] == name]
wall = statistics.median(float(run[0]) for run in runs)
cpu = statistics.median(float(run[1]) + float(run[2]) for run in runs)
print("  %-30s %6.2f s %6.2f s" % (name, wall, cpu), end="")' "$flags" "$name" "$times"
    printf ' %8s lines\n' "$lines"
  done
done
