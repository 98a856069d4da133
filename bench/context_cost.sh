#!/bin/sh
# Instructions of one pair of contexts made and ended (a note and a value)
# on the normal path, counted by callgrind: (I(1001) - I(1)) / 1000.
# Usage: bench/context_cost.sh [BUILD_DIR]   (default: build/release)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/release}
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target context_driver >/dev/null
total() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/bench/context_driver" "$1" 2>&1 |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
one=$(total 1)
many=$(total 1001)
echo "$(( (many - one) / 1000 )) instructions per pair of contexts"
