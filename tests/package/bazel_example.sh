#!/usr/bin/env bash
# The Bazel example, examples/: a workspace of its own that takes kiv_cli as
# a local repository and asks for C++20 in its .bazelrc alone. Offline, with
# the overrides .ci/bazel_shards uses for the main build: builds tally and its
# cases, runs the cases in their three shards, checks that the shards'
# reports together hold each case exactly once, and runs tally. Bazel's
# output base lives in a temporary folder, removed at the end with its server
# stopped.
set -euo pipefail
cd "$(dirname "$0")/../.."

bazel_root=$(mktemp -d)
# Bazel 4.2.3 does not expand %workspace% in option values; the overrides
# name this checkout's folders, not the example's.
offline_rc=$(<.ci/offline.bazelrc)
printf '%s\n' "${offline_rc//%workspace%/"$PWD"}" >"$bazel_root/offline.bazelrc"
bazel=(bazel --bazelrc="$bazel_root/offline.bazelrc" --output_base="$bazel_root/output_base")
cd examples
stop_bazel() {
  "${bazel[@]}" shutdown || true
  chmod -R u+w "$bazel_root" && rm -rf "$bazel_root"
}
trap stop_bazel EXIT

flags=(--nosandbox_debug --copt=-Werror --symlink_prefix=/)
"${bazel[@]}" test "${flags[@]}" --test_output=errors //...

bin=$("${bazel[@]}" info "${flags[@]}" bazel-bin)
testlogs=$("${bazel[@]}" info "${flags[@]}" bazel-testlogs)
"$bin/tally_cases" --list --format terse | sed 's/: test$//' | sort >"$bazel_root/listed"
sed -n 's/.*<testcase [^>]* name="\([^"]*\)".*/\1/p' \
  "$testlogs"/tally_cases/shard_{1,2,3}_of_3/test.xml | sort >"$bazel_root/reported"
if ! diff "$bazel_root/listed" "$bazel_root/reported"; then
  echo "FAIL: the three shards' reports do not hold each listed case exactly once" >&2
  exit 1
fi
echo "$(wc -l <"$bazel_root/listed") cases over 3 shards, each reported once"
test "$("$bin/tally" sum 1 2 39)" = 42
