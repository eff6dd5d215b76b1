#!/bin/bash
# The text-to-speech front end's diphone list (data/root/winara/brisatts/portug.dfn) is the br4
# voice's own: every pair of the listing the voice package ships, and no other. Skipped when the
# voice is not installed. Run by ctest with: hexafala's path, the source folder, the build folder.
set -euo pipefail
src="$2"
listing=/usr/share/doc/mbrola-br4/examples/diphones_complete_listing.txt
list="$src/data/root/winara/brisatts/portug.dfn"
[ -r "$listing" ] || { echo "the br4 voice is not installed: $listing"; exit 77; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
# A pair of the listing: two phonemes, one tab between, at the start of a line.
tr -d '\r' < "$listing" | sed -n 's/^\([A-Za-z2@_]\{1,\}\)\t\([A-Za-z2@_]\{1,\}\).*/\1 \2/p' |
  sort -u > "$work/voice"
grep -v '^;' "$list" | sort -u > "$work/ours"
[ "$(wc -l < "$work/voice")" -gt 900 ] || { echo "FAIL: the listing gave too few pairs"; exit 1; }
if ! diff "$work/voice" "$work/ours" > "$work/diff"; then
  echo "FAIL: portug.dfn differs from the voice's listing (< the voice, > ours):"
  head -20 "$work/diff"
  exit 1
fi
[ "$(grep -vc '^;' "$list")" -eq "$(wc -l < "$work/ours")" ] || { echo "FAIL: a pair is listed twice"; exit 1; }
echo "ok: $(wc -l < "$work/ours") diphones"
