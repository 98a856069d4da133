#!/bin/sh
# The generated files of the test grammars, read by the real tools: each
# script parses in its shell, and mandoc -T lint finds nothing in any page.
# Usage: check_generated_files.sh SHARE_DIR
# A missing tool skips its checks (status 77 when all are missing), unless
# KIV_REQUIRE_TOOLS is set: then it fails them.
share=$1
failures=0 checked=0

have() {
  command -v "$1" >/dev/null 2>&1 && return 0
  if [ -n "$KIV_REQUIRE_TOOLS" ]; then
    echo "FAIL: $1 is not installed, and KIV_REQUIRE_TOOLS is set"
    failures=$((failures + 1))
  else
    echo "SKIP: $1 is not installed"
  fi
  return 1
}

check() {
  checked=$((checked + 1))
  if ! output=$("$@" 2>&1) || [ -n "$output" ]; then
    echo "FAIL: $*: $output"
    failures=$((failures + 1))
  fi
}

for name in tool odd; do
  if have bash; then check bash -n "$share/bash-completion/completions/$name"; fi
  if have zsh; then check zsh -n "$share/zsh/site-functions/_$name"; fi
  if have fish; then check fish --no-execute "$share/fish/vendor_completions.d/$name.fish"; fi
done
if have mandoc; then
  for page in "$share"/man/man1/*.1; do check mandoc -T lint "$page"; done
fi

[ "$checked" = 0 ] && [ "$failures" = 0 ] && exit 77
echo "generated files: $checked checks, $failures failures"
[ "$failures" = 0 ]
