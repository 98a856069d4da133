#!/bin/sh
# The checks of the test grammars' generated files in one test: the files
# are written into the test's own temporary folder, each script is parsed by
# its shell and each page linted (check_generated_files.sh), and each shell
# completes the lines of the table (completion_test.py). A check whose tools
# are all missing is skipped (status 77), and the test fails when one fails.
# Usage: generated_files_test.sh WRITE_GENERATED_FILES CHECK_GENERATED_FILES COMPLETION_TEST CASES
write=$1 check=$2 completion=$3 cases=$4
work=${TEST_TMPDIR:-$(mktemp -d)}
prefix=$work/generated
# The shells and bash-completion read HOME, which a test runner may not set.
export HOME="${HOME:-$work}"
"$write" "$prefix" || { echo "FAIL: $write $prefix"; exit 1; }

failures=0
run() {
  "$@"
  status=$?
  case $status in
    0) ;;
    77) echo "SKIP: $*" ;;
    *) echo "FAIL: $* (status $status)"; failures=$((failures + 1)) ;;
  esac
}
run sh "$check" "$prefix/share"
for shell in bash bash-completion fish zsh; do
  run python3 "$completion" "$shell" "$prefix/share" "$cases"
done
[ "$failures" = 0 ] && echo "generated files: every check passed"
[ "$failures" = 0 ]
