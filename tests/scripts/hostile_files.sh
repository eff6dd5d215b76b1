#!/bin/bash
# What the programs do with hostile files on the command line and a start that cannot succeed:
# a planted link where they write, devices and folders where they read, a text too large, an
# empty user configuration and a data root with nothing in it. Run by ctest with: hexafala's
# path, the source folder, the build folder.
set -euo pipefail
exe="$1"; bin="$3"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$work/run" "$work/config" && chmod 700 "$work/run"
: > "$work/keys.txt"  # nothing typed: the run ends when the program first waits for a key
fail() { echo "FAIL: $*"; exit 1; }
run() { set +e; timeout 60 "$@" > "$work/stdout" 2> "$work/stderr"; rc=$?; set -e; }

# A link planted where a file is created for writing is refused; its target keeps its text.
echo intacto > "$work/alvo"
ln -s "$work/alvo" "$work/transcricao.txt"
run "$exe" --frontend=headless --script="$work/keys.txt" --transcript="$work/transcricao.txt"
[ "$rc" != 0 ] || fail "a transcript through a link must be refused"
ln -s "$work/alvo" "$work/fala.wav"
run "$bin/arauto-fala" --wav="$work/fala.wav" casa
[ "$rc" = 1 ] || fail "--wav through a link gives exit code 1, not $rc"
[ "$(cat "$work/alvo")" = intacto ] || fail "the link's target was written"

# Reading: a device that never ends and a folder are refused at once; so is a text too large.
for f in /dev/zero "$work"; do
  run "$bin/arauto-fala" --wav="$work/a.wav" --file="$f"
  [ "$rc" = 1 ] || fail "--file=$f gives exit code 1, not $rc"
done
truncate -s 40M "$work/grande.txt"
run "$bin/arauto-fala" --wav="$work/a.wav" --file="$work/grande.txt"
[ "$rc" = 1 ] && grep -q "passa de 32 MiB" "$work/stderr" || fail "a text too large: $rc $(cat "$work/stderr")"
run "$bin/hexafala-leitor" --frontend=headless --script="$work/keys.txt" "$work/grande.txt"
[ "$rc" = 1 ] && grep -q "passa de 32 MiB" "$work/stderr" || fail "the reader on a text too large"

# An empty user Arauto.ini: the shipped file gives every key, and the program starts.
mkdir -p "$work/config/Arauto"
: > "$work/config/Arauto/Arauto.ini"
run "$exe" --frontend=headless --script="$work/keys.txt" --transcript="$work/t1.txt"
[ "$rc" = 0 ] || fail "an empty user configuration stops the program ($rc): $(cat "$work/stderr")"
grep -q ' sound winara/som/hexafala/ICINIC.wav ' "$work/t1.txt" || fail "no opening prompt"

# A data root with nothing in it: a failure code, and standard error says what is missing and
# where it was looked for.
mkdir -p "$work/vazio"
rm "$work/config/Arauto/Arauto.ini"
HEXAFALA_DATA="$work/vazio" run "$exe" --frontend=headless --script="$work/keys.txt" \
  --transcript="$work/t2.txt"
[ "$rc" = 1 ] || fail "a start without data gives exit code 1, not $rc"
grep -q "dirLetras" "$work/stderr" || fail "stderr does not name the missing key: $(cat "$work/stderr")"
grep -qF "$work/vazio/" "$work/stderr" || fail "stderr does not say where it looked"
grep -qF "$work/config/Arauto/Arauto.ini" "$work/stderr" || fail "stderr does not name the user file"
tail -1 "$work/t2.txt" | grep -q ' exit 1$' || fail "the transcript ends with exit 1"
echo "hostile files: ok"
