#!/bin/bash
# Builds the Debian packages (scripts/deb.sh) and checks them: lintian finds no error and no
# warning, the packages' version is the project's, the modules' libraries are recommended and
# not required, and the programs unpacked from the packages (dpkg-deb -x) pass the checks of
# the installed programs (tests/scripts/installed.sh), a whole headless consultation among them.
#   scripts/check_deb.sh [OUT]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="${1:-$top/build-deb}"
fail() { echo "FAIL: $*"; exit 1; }
sh "$top/scripts/deb.sh" "$out"
out=$(cd "$out" && pwd)
version=$(sed -n 's/^project(hexafala VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
[ "$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)" = "$version" ] ||
  fail "debian/changelog does not give the project's version $version"
arch=$(dpkg --print-architecture)
program="$out/hexafala_${version}_$arch.deb"
data="$out/hexafala-data_${version}_all.deb"
[ -f "$program" ] && [ -f "$data" ] || fail "the packages were not made"
[ "$(dpkg-deb -f "$data" Architecture)" = all ] || fail "hexafala-data is not Architecture: all"
depends=$(dpkg-deb -f "$program" Depends)
recommends=$(dpkg-deb -f "$program" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
if echo "$depends" | grep -E 'libsdl|libespeak|libspeechd|libbrlapi'; then
  fail "a module's library is a hard dependency"
fi
echo "$recommends" | grep -q libsdl2 || fail "the window's library is not recommended"
echo "$depends" | grep -q "hexafala-data (= $version)" || fail "hexafala does not depend on its data"

echo "== lintian"
lintian --fail-on error,warning "$program" "$data" || fail "lintian"

echo "== the unpacked packages"
tree=$(mktemp -d); trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$program" "$tree"
dpkg-deb -x "$data" "$tree"
du -sh "$program" "$data" "$tree/usr/share/hexafala" | sed "s|$out/||; s|$tree/||"
objdir=$(ls -d "$out"/src/obj-* | head -1)
bash "$top/tests/scripts/installed.sh" --tree="$tree" "$out/src" "$objdir"
