#!/usr/bin/env bash
# What a test file costs to compile: ten trivial cases (parse a short
# decimal with std::from_chars, check the value) written for the harness
# (kiv/harness.h alone, with its main), for GoogleTest (main from
# gtest_main, Debian libgtest-dev) and for doctest (Debian doctest-dev:
# once with its main elsewhere, as GoogleTest's, once with its main in the
# file), plus a one-case harness file and the file's own code alone (its
# includes and the parse function, no framework), the floor under every
# other figure; each compiled to an object at -O0 -g and at -O2, once per
# round, round after round. Prints the median wall time and CPU time (user
# and system time of the compiler) in milliseconds and the preprocessed
# line count of each file. GoogleTest and doctest are points of comparison
# only: nothing in the build needs them.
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
    echo '#include <doctest/doctest.h>'
    echo '#include <charconv>'
    echo '#include <string_view>'
    echo 'namespace {'
    echo "$parse_function"
    echo '}  // namespace'
    cases doctest 10
  } >"$work/doctest_10.cpp"
  {
    echo '#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN'
    cat "$work/doctest_10.cpp"
  } >"$work/doctest_10_main.cpp"
  {
    echo '#include <charconv>'
    echo '#include <string_view>'
    echo 'namespace {'
    echo "$parse_function"
    echo '}  // namespace'
    echo 'int main() { return parse("7"); }'
  } >"$work/no_framework.cpp"
}

write_sources
# NAME|INCLUDE_DIR|SOURCE, one per file timed.
targets=("harness 1 case|src/harness/include|harness_1.cpp"
  "harness 10 cases|src/harness/include|harness_10.cpp")
if [ -n "$baseline" ]; then
  targets+=("baseline harness 1 case|$baseline/src/harness/include|harness_1.cpp"
    "baseline harness 10 cases|$baseline/src/harness/include|harness_10.cpp")
fi
targets+=("GoogleTest 10 cases|.|gtest_10.cpp" "doctest 10 cases|.|doctest_10.cpp"
  "doctest 10 cases, its main|.|doctest_10_main.cpp" "no framework|.|no_framework.cpp")

echo "compiler: $($cxx --version | head -1); $runs rounds; $(nproc) cores"
# Round after round, every file once in each, so that a change of load
# while the script runs touches all of them alike.
times=$work/times.txt
# One compilation: its wall time and the CPU time of the compiler alone.
timed() {
  python3 -c 'import resource, subprocess, sys, time
def cpu():
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime
before = cpu()  # what python itself started before this
start = time.perf_counter()
subprocess.run(sys.argv[1:], check=True)
wall = time.perf_counter() - start
print("%.4f %.4f" % (wall, cpu() - before))' "$@"
}
for ((round = 0; round <= runs; ++round)); do  # round 0 warms the caches
  for flags in "-O0 -g" "-O2"; do
    for target in "${targets[@]}"; do
      IFS='|' read -r name include source <<<"$target"
      # shellcheck disable=SC2086  # the flags are words of their own
      measured=$(timed $cxx -std=c++20 $flags -I"$include" -c "$work/$source" -o "$work/out.o")
      if [ "$round" -gt 0 ]; then echo "$flags|$name|$measured" >>"$times"; fi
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
cpu = statistics.median(float(run[1]) for run in runs)
print("  %-30s %6.0f ms %6.0f ms" % (name, 1000 * wall, 1000 * cpu), end="")' "$flags" "$name" "$times"
    printf ' %8s lines\n' "$lines"
  done
done
