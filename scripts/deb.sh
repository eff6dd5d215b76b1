#!/bin/sh
# Builds the Debian packages hexafala and hexafala-data from the files of this tree (those git
# tracks, or all but the build folders outside a git checkout), copied to OUT/src so that the
# tree stays clean; the packages are left in OUT (build-deb by default). Prints how long
# dpkg-buildpackage took.
#   scripts/deb.sh [OUT]
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$top/build-deb}" && cd "${1:-$top/build-deb}" && pwd)
rm -rf "$out/src" "$out"/hexafala*_*.deb "$out"/hexafala*_*.ddeb "$out"/hexafala_*.changes \
  "$out"/hexafala_*.buildinfo
mkdir -p "$out/src"
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked and new files, but not those deleted from the working tree.
  (cd "$top" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' - |
    xargs -0 cp --parents -t "$out/src")
else
  (cd "$top" && tar --exclude='./build*' --exclude=./.git -cf - .) | (cd "$out/src" && tar -xf -)
fi
start=$(date +%s)
(cd "$out/src" && DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}" \
  dpkg-buildpackage -us -uc -b) > "$out/build.log" 2>&1 || { tail -40 "$out/build.log"; exit 1; }
end=$(date +%s)
echo "dpkg-buildpackage took $((end - start)) s (log: $out/build.log)"
ls -l "$out"/*.deb
