#!/bin/bash
# Whole consultations on the headless front end with each speech server: the user's system voice
# through a private speech-dispatcher (a paced test voice that records what it is asked to say),
# and the espeak-ng voices played by the program's own sound engine. Also arauto-fala --server
# and --list-voices. Run by ctest with: hexafala's path, the source folder, the build folder.
set -euo pipefail
exe="$1"; src="$2"; bin="$3"
command -v speech-dispatcher >/dev/null || { echo "speech-dispatcher is not installed"; exit 77; }
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
stop_server() {
  local pidfile="$XDG_RUNTIME_DIR/speech-dispatcher/pid/speech-dispatcher.pid"
  [ -s "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
}
trap 'stop_server; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [ -f "$work/out.txt" ] && grep -v '^|  *|$' "$work/out.txt" | tail -40; exit 1; }

said="$work/said.txt"
sd="$XDG_CONFIG_HOME/speech-dispatcher"
mkdir -p "$sd/modules" "$XDG_CONFIG_HOME/Arauto" "$work/log"  # no log folder: the start hangs
cat > "$sd/speechd.conf" <<CONF
Timeout 60
LogDir "$work/log"
AudioOutputMethod "alsa"
AudioALSADevice "null"
DefaultLanguage "pt-BR"
AddModule "testvoz" "sd_generic" "testvoz.conf"
DefaultModule testvoz
CONF
# 2 ms per byte: paced, and quick enough for a whole consultation.
cat > "$sd/modules/testvoz.conf" <<'CONF'
GenericExecuteSynth "T=\'$DATA\'; printf '%s|%s\\n' \'$VOICE\' \"$T\" >> SAID; sleep $(printf '%s' \"$T\" | wc -c | awk '{print $1/500}')"
GenericLanguage "pt" "pt" "utf-8"
GenericLanguage "pt-BR" "pt-BR" "utf-8"
AddVoice "pt-BR" "MALE1" "voz-um"
AddVoice "pt-BR" "FEMALE1" "voz-dois"
CONF
sed -i "s|SAID|$said|" "$sd/modules/testvoz.conf"

# The shipped configuration with a speech server asked for.
configure() {
  sed $'s/^\\[TRADUTOR\\]\r\\?$/&\\nSAPI=S/' "$src/data/root/windows/Arauto.ini" > "$XDG_CONFIG_HOME/Arauto/Arauto.ini"
  printf '\r\n[SERVFALA]\r\nVOZ=%s\r\nVELOCIDADE=0\r\nTOM=0\r\nTIPOSAPI=%s\r\n' "$1" "$2" \
    >> "$XDG_CONFIG_HOME/Arauto/Arauto.ini"
}
{
  echo "type Devo mudar de emprego?"
  echo "key Enter"
  for i in $(seq 18); do echo "type x"; done
  echo "key d"
  echo "key n"
  echo "key f"
} > "$work/keys.txt"
consult() {
  rm -f "$said"
  "$exe" --frontend=headless --script="$work/keys.txt" --transcript="$work/out.txt" --seed=7
  t="$work/out.txt"
  grep -q '^|Devo mudar de emprego? ' "$t" || fail "question on the screen"
  grep -q '^|Hexagrama diagnóstico: [0-9]* - ' "$t" || fail "diagnostic hexagram"
  grep -q '^[0-9]* sound winara/som/hexafala/ICINIC.wav [0-9]*$' "$t" || fail "opening prompt"
  tail -1 "$t" | grep -Eq '^[0-9]+ exit 0$' || fail "the run ends cleanly"
  if grep -q ' sound synth ' "$t"; then fail "the built-in voice spoke"; fi
}

# speech-dispatcher (kind 5): the texts reach the chosen voice.
configure 2 5
consult
[ -s "$said" ] || fail "speech-dispatcher was given no text"
grep -qv '^voz-dois|' "$said" && fail "a text went to another voice: $(grep -v '^voz-dois|' "$said" | head -1)"
if grep -q ' sound server ' "$t"; then fail "speech-dispatcher's speech is not the program's sound"; fi

# espeak-ng (kind 4): its samples are the program's sound.
configure 1 4
consult
grep -Eq '^[0-9]+ sound server [0-9]+' "$t" || fail "no espeak-ng speech in the transcript"
[ ! -s "$said" ] || fail "speech-dispatcher spoke for kind 4"

# arauto-fala: the voices as VOZ counts them, and a text spoken through each server.
fala="$bin/arauto-fala"
if [ -x "$fala" ]; then
  [ "$("$fala" --server=5 --list-voices)" = $'1 voz-um (pt-BR MALE1)\n2 voz-dois (pt-BR FEMALE1)' ] \
    || fail "--list-voices for kind 5: $("$fala" --server=5 --list-voices)"
  "$fala" --server=4 --list-voices | grep -q '^1 Portuguese (Brazil) (roa/pt-BR)$' \
    || fail "--list-voices for kind 4"
  configure 2 5
  rm -f "$said"
  "$fala" --server --wav="$work/f.wav" "Olá, servidor." || fail "arauto-fala --server"
  # Read the way the program reads texts: the pieces between the marks, the marks not said.
  [ "$(cat "$said")" = $'voz-dois|Olá\nvoz-dois| servidor' ] ||
    fail "arauto-fala --server text: $(cat "$said")"
  "$fala" --server=4 --wav="$work/e.wav" "Olá, servidor." || fail "arauto-fala --server=4"
  [ "$(stat -c %s "$work/e.wav")" -gt 10000 ] || fail "no espeak-ng audio in the WAVE file"
  set +e; "$fala" --server=3 casa 2>/dev/null; rc=$?; set -e
  [ "$rc" = 1 ] || fail "a server that cannot be used gives exit code 1, not $rc"
fi
echo "speech servers: ok"
