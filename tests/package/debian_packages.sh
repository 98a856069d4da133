#!/usr/bin/env bash
# The Debian packages, for real: builds them from a release tree with CPack,
# checks them with lintian, installs them into this machine with dpkg, uses
# what they installed from the system's own paths (kiv, its manual pages, its
# completions in bash, zsh and fish, and the libraries through find_package
# and pkg-config from a fresh consumer and from a shared object and a PIE),
# then purges them and checks that nothing they installed is left behind.
#
# Needs root, or sudo. Whatever happens, the packages are purged and the
# temporary folder is removed; any failure fails the script.
set -euo pipefail
cd "$(dirname "$0")/../.."

sudo_cmd=()
[ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
packages=(kiv kiv-cli-dev)

work=$(mktemp -d)
installed=0
clean_up() {
  local status=$?
  if ((installed)); then
    echo "purging ${packages[*]}"
    "${sudo_cmd[@]}" dpkg --purge "${packages[@]}" >/dev/null || status=1
  fi
  rm -rf "$work"
  exit "$status"
}
trap clean_up EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A run stopped before it could purge them leaves them installed: not the
# packages this run tests.
for package in "${packages[@]}"; do
  state=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  if [ -n "$state" ] && [ "$state" != not-installed ]; then
    echo "purging $package ($state), left by an earlier run"
    "${sudo_cmd[@]}" dpkg --purge "$package" >/dev/null
  fi
done

echo "--- building the packages"
cmake -S . -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DKIV_BUILD_TESTS=OFF -DKIV_BUILD_BENCHMARKS=OFF -DKIV_WARNINGS_AS_ERRORS=ON
cmake --build "$work/build"
cpack --config "$work/build/CPackConfig.cmake" -G DEB -B "$work/packages"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/build/CMakeCache.txt")
architecture=$(dpkg --print-architecture)
program_deb="$work/packages/kiv_${version}_${architecture}.deb"
dev_deb="$work/packages/kiv-cli-dev_${version}_${architecture}.deb"
for deb in "$program_deb" "$dev_deb"; do
  [ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$work/packages")"
  dpkg-deb --field "$deb" Package Version Depends
done
# kiv depends on the shared libraries it links (found by dpkg-shlibdeps), and
# kiv-cli-dev on the C++ library a consumer compiles and links against.
dpkg-deb --field "$program_deb" Depends | grep -q 'libc6' || fail "kiv does not depend on libc6"
dpkg-deb --field "$dev_deb" Depends | grep -q 'libstdc++-[0-9]*-dev' ||
  fail "kiv-cli-dev does not depend on libstdc++'s development package"

echo "--- lintian"
# Errors fail; what lintian still says is explained in the packages'
# overrides or in cmake/debian_package.cmake.
lintian --fail-on error --display-info --show-overrides "$program_deb" "$dev_deb"

echo "--- installing"
installed=1
"${sudo_cmd[@]}" dpkg --install "$program_deb" "$dev_deb"
dpkg-query --listfiles "${packages[@]}" | grep -vx '/\.' | sort -u >"$work/files"

[ "$(command -v kiv)" = /usr/bin/kiv ] || fail "kiv is '$(command -v kiv)', not /usr/bin/kiv"
[ "$(kiv --version)" = "kiv $version" ] || fail "kiv --version says '$(kiv --version)'"
[ "$(man -w kiv)" = /usr/share/man/man1/kiv.1.gz ] || fail "man -w kiv says '$(man -w kiv)'"
[ "$(man -w kiv-live-start)" = /usr/share/man/man1/kiv-live-start.1.gz ] ||
  fail "man -w kiv-live-start says '$(man -w kiv-live-start)'"
page=$(MANWIDTH=80 man kiv-live-start)
[[ $page == *'kiv live start [OPTIONS] <ID>'* ]] || fail "man kiv-live-start shows no synopsis: $page"

# Each shell finds the installed completion in its own default places.
zsh_found=$(zsh -fc 'print -rl -- ${^fpath}/_kiv(N)')
[ "$zsh_found" = /usr/share/zsh/vendor-completions/_kiv ] ||
  fail "zsh's fpath holds '$zsh_found', not /usr/share/zsh/vendor-completions/_kiv"
for shell in bash-completion zsh fish; do
  echo "completing in $shell"
  KIV_REQUIRE_TOOLS=1 python3 tests/completion_test.py "$shell" /usr/share \
    tests/kiv/completion_cases.txt
done

echo "--- a fresh consumer: find_package(kiv_cli) and pkg-config without any path"
consumer="$work/consumer"
env -u CMAKE_PREFIX_PATH -u kiv_cli_DIR -u PKG_CONFIG_PATH cmake -S examples -B "$consumer" -G Ninja
package_dir=$(sed -n 's/^kiv_cli_DIR:PATH=//p' "$consumer/CMakeCache.txt")
[ "$package_dir" = "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake/kiv_cli" ] ||
  fail "find_package found kiv_cli in '$package_dir'"
cmake --build "$consumer"
ctest --test-dir "$consumer" --output-on-failure --no-tests=error
[ "$("$consumer/tally" sum 1 2 39)" = 42 ] || fail "tally sum 1 2 39 is not 42"
[ "$(env -u PKG_CONFIG_PATH pkg-config --modversion kiv_cli)" = "$version" ] ||
  fail "pkg-config finds no kiv_cli $version"

echo "--- a shared object and a PIE on the installed libraries"
bash tests/package/shared_consumer.sh "$work/shared_consumer"

echo "--- purging"
"${sudo_cmd[@]}" dpkg --purge "${packages[@]}"
installed=0
# What is left of what they installed: only folders that other packages hold.
left=()
while IFS= read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  if [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query --search "$path" >/dev/null 2>&1; then
    continue
  fi
  left+=("$path")
done <"$work/files"
((${#left[@]} == 0)) || fail "left behind after purging: ${left[*]}"
echo "the packages installed $(wc -l <"$work/files") paths, and left none of their own behind"
