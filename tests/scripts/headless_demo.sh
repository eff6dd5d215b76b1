#!/bin/bash
# The whole program on the headless front end, driven from the command line: a key script in, a
# transcript out.
set -euo pipefail
exe="$1"; bin="$3"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cat > "$work/keys.txt" <<'KEYS'
# typed when the program waits for a key
type aé
key F1
key ctrl+alt+F
@5000 key Up
wait 6000
key Esc
KEYS
"$exe" --frontend=headless --script="$work/keys.txt" --transcript="$work/out.txt" --seed=7
t="$work/out.txt"
fail() { echo "FAIL: $*"; cat "$t"; exit 1; }
grep -q '^|Projeto ARAUTO - HEXAFALA - v 1.2 ' "$t" || fail "title line"
grep -q "^|Tecla: 97 'a' " "$t" || fail "a echoed"
grep -q "^|Tecla: 233 'é' " "$t" || fail "é echoed as Windows-1252 233, shown in UTF-8"
grep -q '^|Tecla estendida: 0, 59 ' "$t" || fail "F1"
grep -q '^|Tecla estendida: 0, 33 ' "$t" || fail "Ctrl+Alt+F"
grep -q '^|Tecla estendida: 0, 72 ' "$t" || fail "the timed Up"
[ "$(tail -1 "$t")" = "$(grep -E '^[0-9]+ exit 0$' "$t" | tail -1)" ] || fail "last line is the exit"
# Every screen dump is 25 rows of 80 characters between bars.
awk '/^[0-9]+ screen$/ {n=25; next} n>0 { if ($0 !~ /^\|.*\|$/) bad=1; n--; } END {exit bad}' "$t" \
  || fail "screen rows"
# A script that runs out ends the program as if the window had been closed.
printf 'type x\n' > "$work/short.txt"
"$exe" --frontend=headless --script="$work/short.txt" --transcript="$work/short-out.txt"
tail -1 "$work/short-out.txt" | grep -Eq '^[0-9]+ exit 0$' || fail "end of script"
# Bad options and scripts are refused with a message.
if "$exe" --frontend=nowhere 2>"$work/err"; then fail "bad front end accepted"; fi
grep -q 'unknown front end' "$work/err" || fail "front end message"
printf 'key NoSuchKey\n' > "$work/bad.txt"
if "$exe" --frontend=headless --script="$work/bad.txt" 2>"$work/err"; then fail "bad script accepted"; fi
grep -q 'bad.txt:1' "$work/err" || fail "script message"
echo "headless demo: ok"
