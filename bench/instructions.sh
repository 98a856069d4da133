#!/bin/sh
# Instructions per parse, counted by callgrind: (I(101) - I(1)) / 100.
# Usage: bench/instructions.sh BUILD_DIR [ARGS...]   (ARGS: the vector, "kiv" first)
set -eu
driver=$1/bench/parse_driver
shift
total() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$driver" "$@" 2>&1 |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
one=$(total 1 "$@")
many=$(total 101 "$@")
echo "$(( (many - one) / 100 )) instructions per run: $*"
