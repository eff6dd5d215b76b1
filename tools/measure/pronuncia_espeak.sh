#!/bin/bash
# Regenerates tests/data/pronuncia.txt: for every word, the syllable that carries the main stress
# (counted from the start of the word, 1 = first) as espeak-ng's Brazilian Portuguese voice says
# it, and espeak-ng's phonemes for reference. The test reads the file; it never runs espeak-ng.
#
#   tools/measure/pronuncia_espeak.sh                # the words already in the file
#   tools/measure/pronuncia_espeak.sh words.txt      # a new list (UTF-8, one word a line)
#
# The file is Windows-1252 text: "word<TAB>syllable<TAB>phonemes", "#" lines are comments.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
out="$here/tests/data/pronuncia.txt"
command -v espeak-ng >/dev/null || { echo "espeak-ng is needed" >&2; exit 1; }

if [ $# -ge 1 ]; then
  words=$(grep -v '^[[:space:]]*$' "$1")
else
  words=$(iconv -f CP1252 -t UTF-8 "$out" | grep -v '^#' | cut -f1 | grep -v '^[[:space:]]*$')
fi

tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
{
  echo "# Words and the syllable (from the start, 1 = first) that carries their main stress, as"
  echo "# espeak-ng -v pt-br says them; made by tools/measure/pronuncia_espeak.sh. Third column:"
  echo "# espeak-ng's phonemes. Windows-1252 text."
  while IFS= read -r word; do
    ph=$(espeak-ng -v pt-br -x -q "$word" | tr -d ' \n')
    # Syllables before the main stress mark: runs of vowel symbols, leaving out secondary stress
    # marks and the short epenthetic vowel "@-" that espeak-ng writes after a syllable-final r.
    before=${ph%%\'*}
    if [ "$before" = "$ph" ]; then before=""; fi
    n=$(printf '%s' "$before" | sed -e 's/@-//g' -e 's/[,;]//g' |
        awk '{ n = 0; inrun = 0
               for (i = 1; i <= length($0); i++) {
                 c = substr($0, i, 1)
                 if (index("aAeEiIoOuUy&@~", c)) { if (!inrun) n++; inrun = 1 } else inrun = 0
               }
               print n }')
    [ -z "$n" ] && n=0
    printf '%s\t%d\t%s\n' "$word" $((n + 1)) "$ph"
  done <<<"$words"
} | iconv -f UTF-8 -t CP1252 >"$tmp"
mv "$tmp" "$out"
trap - EXIT
echo "$(grep -vc '^#' "$out") words written to $out"
