#!/bin/bash
# The whole program on the headless front end, driven from the command line: a key script in, a
# transcript out.
set -euo pipefail
exe="$1"; bin="$3"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
{
  echo "# the question, typed when the program waits for it"
  echo "type Devo mudar de emprego?"
  echo "key Enter"
  for i in $(seq 18); do echo "type x"; done
  echo "key r"
  echo "key g"
  echo "type $work/salvo.txt"
  echo "key Enter"
  echo "key f"
} > "$work/keys.txt"
"$exe" --frontend=headless --script="$work/keys.txt" --transcript="$work/out.txt" --seed=7
t="$work/out.txt"
fail() { echo "FAIL: $*"; grep -v '^|  *|$' "$t" | tail -80; exit 1; }
grep -q '^|Projeto ARAUTO - HEXAFALA - v 1.2 ' "$t" || fail "title line"
grep -q '^|Devo mudar de emprego? ' "$t" || fail "question on row 3"
[ "$(grep -c '^|Linha [1-6]  [23] [23] [23] = [6-9]   ' "$t")" -ge 6 ] || fail "six cast lines"
grep -q '^|Hexagrama diagnóstico: [0-9]* - ' "$t" || fail "diagnostic hexagram"
grep -q '^[0-9]* sound winara/som/hexafala/ICINIC.wav [0-9]*$' "$t" || fail "opening prompt"
grep -q '^[0-9]* sound winara/som/hexafala/ICJOGADA.wav ' "$t" || fail "spoken summary"
[ "$(grep -c '^HEXAFALA - Projeto ARAUTO - v.1.2' "$work/salvo.txt")" = 1 ] || fail "saved file"
# The user's file: UTF-8 with LF line ends (what cat, editors and braille show rightly).
grep -q $'\r' "$work/salvo.txt" && fail "CR in the saved file"
iconv -f UTF-8 -t UTF-8 "$work/salvo.txt" >/dev/null 2>&1 || fail "the saved file is not UTF-8"
grep -q 'Linhas móveis:' "$work/salvo.txt" || fail "accents in the saved file"
[ "$(tail -1 "$t")" = "$(grep -E '^[0-9]+ exit 0$' "$t" | tail -1)" ] || fail "last line is the exit"
# Every screen dump is 25 rows of 80 characters between bars.
awk '/^[0-9]+ screen$/ {n=25; next} n>0 {print; n--}' "$t" > "$work/rows.txt"
[ -s "$work/rows.txt" ] || fail "no screen dumps"
while IFS= read -r row; do
  [ "$(printf '%s' "$row" | LC_ALL=C.UTF-8 wc -m)" = 82 ] && [ "${row:0:1}" = "|" ] || fail "screen row: $row"
done < "$work/rows.txt"
# The same seed gives the same run.
rm -f "$work/salvo.txt"
"$exe" --frontend=headless --script="$work/keys.txt" --transcript="$work/again.txt" --seed=7
# A timed key cuts the opening prompt; the rest of the script is unchanged.
{ echo "@500 key Space"; cat "$work/keys.txt"; } > "$work/cut.txt"
rm -f "$work/salvo.txt"
"$exe" --frontend=headless --script="$work/cut.txt" --transcript="$work/cut-out.txt" --seed=7
grep -Eq '^[0-9]+ sound winara/som/hexafala/ICINIC.wav [0-9]+ cut [0-9]+$' "$work/cut-out.txt" \
  || fail "a timed key cuts the opening prompt"
cmp -s <(grep -v ' sound ' "$t") <(grep -v ' sound ' "$work/again.txt") || fail "same seed, same screens"
# A script that runs out ends the program as if the window had been closed.
printf 'type x\n' > "$work/short.txt"
"$exe" --frontend=headless --script="$work/short.txt" --transcript="$work/short-out.txt"
tail -1 "$work/short-out.txt" | grep -Eq '^[0-9]+ exit 0$' || fail "end of script"
# Bad options and scripts are refused with a message.
if "$exe" --frontend=nowhere 2>"$work/err"; then fail "bad front end accepted"; fi
grep -q 'front end desconhecido' "$work/err" || fail "front end message"
printf 'key NoSuchKey\n' > "$work/bad.txt"
if "$exe" --frontend=headless --script="$work/bad.txt" 2>"$work/err"; then fail "bad script accepted"; fi
grep -q 'bad.txt:1' "$work/err" || fail "script message"
# Messages before any window: a Portuguese usage text; a headless run without a script is an
# error (code 2), not a silent success; each program names itself.
leitor="$(dirname "$exe")/hexafala-leitor"
for p in "$exe" "$leitor"; do
  name=$(basename "$p")
  file=()
  [ "$p" = "$leitor" ] && file=("$work/none.txt")
  "$p" --help >"$work/help" 2>"$work/err" || fail "$name --help"
  grep -q "^Uso: $name " "$work/help" || fail "$name --help: usage text"
  grep -q -- '--script=ARQUIVO' "$work/help" || fail "$name --help: options"
  [ -s "$work/err" ] && fail "$name --help wrote on standard error"
  set +e
  "$p" --frontend=headless "${file[@]}" >/dev/null 2>"$work/err"; code=$?
  set -e
  [ "$code" = 2 ] || fail "$name headless without a script: exit $code"
  grep -q "^$name: o front end headless precisa de um roteiro" "$work/err" || fail "$name: no-script message"
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY -u HEXAFALA_FRONTEND "$p" "${file[@]}" >/dev/null 2>"$work/err"
  set -e
  grep -q "^$name: não há tela" "$work/err" || fail "$name: no-display message"
  grep -q "$name --frontend=headless" "$work/err" || fail "$name: the advice names the program"
done
if "$exe" --seed=x 2>"$work/err"; then fail "bad seed accepted"; fi
grep -q '^hexafala: --seed precisa de um número inteiro' "$work/err" || fail "seed message"
# A script that is a folder, or a device that never ends, is refused at once with a message.
mkdir "$work/pasta"
if "$exe" --frontend=headless --script="$work/pasta" 2>"$work/err"; then fail "folder script accepted"; fi
grep -q 'é uma pasta' "$work/err" || fail "folder script message"
if timeout 60 "$exe" --frontend=headless --script=/dev/zero 2>"$work/err"; then fail "/dev/zero accepted"; fi
grep -q 'passa de 4 MiB' "$work/err" || fail "/dev/zero message: $(cat "$work/err")"
# A line that types more keys at once than the key queue holds is reported, with its line.
{ echo "wait 10"; echo "type $(printf 'a%.0s' $(seq 70))"; echo "type ok"; } > "$work/long.txt"
"$exe" --frontend=headless --script="$work/long.txt" --transcript="$work/long-out.txt" 2>"$work/err"
grep -q 'long.txt:2: a linha digita 70 teclas de uma vez, e a fila de teclas guarda 64' "$work/err" \
  || fail "overlong type line: $(cat "$work/err")"
[ "$(grep -c 'fila de teclas' "$work/err")" = 1 ] || fail "only the long line is reported"
echo "headless consultation: ok"
