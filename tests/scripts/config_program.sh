#!/bin/bash
# hexafala-config as a user runs it, on the headless front end: the menu changes the voice, the
# speed and a colour and saves; the file written differs from the shipped one only in those
# keys; the consultation then speaks with the voice chosen; Esc writes nothing; --set refuses a
# value out of range and changes nothing; a configuration folder that cannot be written is said
# and loses nothing.
# usage: config_program.sh HEXAFALA_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
exe="$1"; bin="$3"
config="$(dirname "$exe")/hexafala-config"
work=$(mktemp -d); trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
export XDG_CONFIG_HOME="$work/config"
unset HEXAFALA_REGISTRY SPEECHD_ADDRESS BRLAPI_HOST
user="$XDG_CONFIG_HOME/Arauto/Arauto.ini"
shipped="$bin/share/hexafala/windows/Arauto.ini"
fail() { echo "FAIL: $*"; [ -f "$work/out.txt" ] && grep -v '^|  *|$' "$work/out.txt" | tail -60; exit 1; }

# Esc leaves without writing anything.
printf 'key Down\nkey Right\nkey Esc\n' > "$work/esc.txt"
"$config" --frontend=headless --script="$work/esc.txt" --transcript="$work/out.txt"
[ ! -e "$user" ] || fail "Esc wrote the file"
grep -q '^|Hexafala - Configura' "$work/out.txt" || fail "the menu's title"

# The voice: one step right of the built-in voice is the first espeak-ng voice; the speed of that
# voice (words per minute) one step up; the colour of the letters one step down; then Gravar.
if ! "$bin/arauto-fala" --server=4 --list-voices | grep -q .; then
  echo "espeak-ng has no Portuguese voice here"; exit 77
fi
{
  echo "key Right"
  echo "key Down"; echo "key Right"
  for i in 1 2 3 4 5; do echo "key Down"; done; echo "key Left"
  echo "key End"; echo "key Up"; echo "key Enter"
} > "$work/menu.txt"
"$config" --frontend=headless --script="$work/menu.txt" --transcript="$work/out.txt"
[ -f "$user" ] || fail "Gravar wrote no file"
grep -q '^|Voz: espeak-ng ' "$work/out.txt" || fail "the voice chosen is shown"
grep -Eq '^[0-9]+ sound server [0-9]+' "$work/out.txt" || fail "the voice chosen is heard at once"
grep -q '^|Cor das letras: amarelo, contraste de 19,6 para 1' "$work/out.txt" \
  || fail "the colour and its contrast"
# Only those keys differ from the shipped file; comments and every other line are kept.
diff "$shipped" "$user" > "$work/diff.txt" || true
added=$(grep '^>' "$work/diff.txt" | sed 's/^> //' | tr -d '\r' | grep -v '^$' | sort | tr '\n' ' ')
[ "$added" = "CORLETRA=14 SAPI=S TIPOSAPI=4 VELOCIDADE=80 VOZ=1 [SERVFALA] " ] \
  || fail "lines added: $added"
! grep -q '^<' "$work/diff.txt" || fail "lines of the shipped file changed: $(cat "$work/diff.txt")"
[ "$("$config" --get SERVFALA/TIPOSAPI)" = 4 ] || fail "--get"

# The consultation speaks its texts with the voice chosen.
{
  echo "type Sim?"; echo "key Enter"
  for i in $(seq 18); do echo "type x"; done
  echo "key d"; echo "wait 3000"; echo "key Esc"; echo "key f"
} > "$work/consult.txt"
"$exe" --frontend=headless --script="$work/consult.txt" --transcript="$work/consult-out.txt" --seed=7
grep -Eq '^[0-9]+ sound server [0-9]+' "$work/consult-out.txt" \
  || fail "the consultation does not speak with the voice chosen"

# --set: a value out of range is refused with its limits, and nothing is written.
cp "$user" "$work/before.ini"
if "$config" --set TRADUTOR/VELOCIDADE=2 --set TRADUTOR/VELOCIDADE=9 2>"$work/err"; then
  fail "--set accepted 9"
fi
grep -q 'de 1 a 5' "$work/err" || fail "the limits are not said: $(cat "$work/err")"
cmp -s "$user" "$work/before.ini" || fail "a refused --set changed the file"
"$config" --set TRADUTOR/VELOCIDADE=2 || fail "--set 2"
[ "$("$config" --get TRADUTOR/VELOCIDADE)" = 2 ] || fail "--set did not write 2"

# A configuration folder that cannot be written: said on the screen, the file as it was. The
# superuser may write anywhere, so for it the folder is mounted read-only in a mount namespace of
# the run's own (the program then need not reach the build folder as another user).
folder="$XDG_CONFIG_HOME/Arauto"
if [ "$(id -u)" = 0 ]; then
  run() {
    unshare -m sh -c 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && shift && exec "$@"' \
      "$folder" x "$@"
  }
else
  run() { "$@"; }
fi
cp "$user" "$work/before.ini"
chmod 555 "$folder"
printf 'key Down\nkey Right\nkey End\nkey Up\nkey Enter\nkey Esc\n' > "$work/ro.txt"
run "$config" --frontend=headless --script="$work/ro.txt" --transcript="$work/out.txt" || true
grep -q 'Nada foi gravado' "$work/out.txt" || fail "the failed save is not said"
cmp -s "$user" "$work/before.ini" || fail "a failed save changed the file"
echo "config_program: ok"
