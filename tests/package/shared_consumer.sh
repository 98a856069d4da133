#!/usr/bin/env bash
# The static kiv libraries linked into a shared object that a program loads
# with dlopen, and into a position-independent executable, from an installed
# package: built once through find_package(kiv_cli) and once through the
# pkg-config files, run, and checked for text relocations.
#
# Usage: shared_consumer.sh WORK_DIR [PREFIX]
#   PREFIX  where the package is installed; without it, the system's own
#           paths (as the Debian package installs it). CXX names the
#           compiler (default c++).
set -euo pipefail
sources=$(cd "$(dirname "$0")" && pwd)/shared_consumer
work=$1
prefix=${2:-}
cxx=${CXX:-c++}
mkdir -p "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# expect STATUS PATTERN COMMAND...: the command ends with STATUS and its
# output holds PATTERN (a fixed string).
expect() {
  local status=$1 pattern=$2 output actual=0
  shift 2
  output=$("$@" 2>&1) || actual=$?
  [ "$actual" = "$status" ] || fail "$* ended with $actual, not $status:"$'\n'"$output"
  [[ $output == *"$pattern"* ]] || fail "$* did not say '$pattern':"$'\n'"$output"
}

# check PLUGIN PIE: runs both and looks at what the loader had to do.
check() {
  local plugin=$1 pie=$2 file
  expect 0 "test result: ok. 3 passed; 0 failed; 1 ignored" \
    "$work/plugin_loader" "$plugin" --test-threads 2
  expect 101 "not what it means" "$work/plugin_loader" "$plugin" --ignored
  expect 0 "test result: ok. 3 passed; 0 failed; 1 ignored" "$pie" --test-threads 2
  LC_ALL=C readelf -h "$pie" | grep -Eq 'Type: +DYN' || fail "$pie is not position-independent"
  for file in "$plugin" "$pie"; do
    if LC_ALL=C readelf -d "$file" | grep -q TEXTREL; then fail "$file has text relocations"; fi
  done
}

command -v readelf >/dev/null || fail "readelf (binutils) is needed"

"$cxx" -std=c++20 -O1 "$sources/loader.cpp" -o "$work/plugin_loader" -ldl

echo "--- find_package(kiv_cli): a MODULE library and a PIE"
cmake_args=(-S "$sources" -B "$work/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_CXX_COMPILER="$cxx")
[ -z "$prefix" ] || cmake_args+=(-DCMAKE_PREFIX_PATH="$prefix")
env -u CMAKE_PREFIX_PATH -u kiv_cli_DIR cmake "${cmake_args[@]}" >/dev/null
cmake --build "$work/cmake"
check "$work/cmake/libkiv_plugin.so" "$work/cmake/pie_consumer"

echo "--- pkg-config: g++ -fPIC -shared, and -fPIE -pie"
if [ -n "$prefix" ]; then
  PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name kiv_cli.pc)")
  export PKG_CONFIG_PATH
else
  unset PKG_CONFIG_PATH
fi
read -r -a cflags <<<"$(pkg-config --cflags kiv_cli kiv_harness)"
read -r -a libs <<<"$(pkg-config --libs kiv_cli kiv_harness)"
"$cxx" -std=c++20 -O1 -fPIC -shared "${cflags[@]}" "$sources/plugin.cpp" \
  -o "$work/libkiv_plugin.so" "${libs[@]}" -Wl,-z,defs
"$cxx" -std=c++20 -O1 -fPIE -pie "${cflags[@]}" "$sources/pie_main.cpp" "$sources/plugin.cpp" \
  -o "$work/pie_consumer" "${libs[@]}" -Wl,-z,text
check "$work/libkiv_plugin.so" "$work/pie_consumer"
echo "the shared object and the PIE link the kiv libraries and run their cases"
