#!/bin/bash
# arauto-fala with the shipped voice data: the phonetic string, the trace of sounds and the WAVE
# file of a known text. Run by ctest with: hexafala's path, the source folder, the build folder.
set -euo pipefail
bin="$3"
exe="$bin/arauto-fala"
[ -x "$exe" ] || { echo "arauto-fala is not built"; exit 77; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"  # the shipped configuration only
fail() { echo "FAIL: $*"; exit 1; }

# Arguments.
"$exe" >/dev/null 2>&1 && fail "no text must be refused"
set +e; "$exe" --speed=7 casa >/dev/null 2>&1; rc=$?; set -e
[ "$rc" = 2 ] || fail "--speed=7 gives exit code 2, not $rc"
set +e; "$exe" --file=x casa >/dev/null 2>&1; rc=$?; set -e
[ "$rc" = 2 ] || fail "--file with a text gives exit code 2"
set +e; "$exe" --file="$work/none.txt" >/dev/null 2>&1; rc=$?; set -e
[ "$rc" = 1 ] || fail "a missing file gives exit code 1"

# The phonetic string: one bracketed group per word, the number and signs spelled.
ph=$("$exe" --phonetic "casa, 12")
[[ "$ph" == \[*\]\[\ /_,\]\[\ /_1\]\[\ /_2\] ]] || fail "phonetic string: $ph"

# The trace and the sound of a known text: a word run, a comma with its pause, number words.
# --say-marks: the plain text reader, which says the marks and makes the level's pauses.
text="A casa amarela fica na rua das flores, 123."
"$exe" --say-marks --trace --wav="$work/a.wav" "$text" > "$work/trace.txt"
grep -q '^unit \$[A-Z]* found$' "$work/trace.txt" || fail "no unit found"
grep -q '^unit .* silent$' "$work/trace.txt" && fail "a silent unit"
for line in "file _44" "pause 1653" "file _cento" "file _e" "file _vinte" "file _tres" "file _46"; do
  grep -qx "$line" "$work/trace.txt" || fail "trace lacks '$line'"
done
[ "$(grep -n -x 'file _44' "$work/trace.txt" | cut -d: -f1)" -lt \
  "$(grep -n -x 'file _cento' "$work/trace.txt" | cut -d: -f1)" ] || fail "trace order"

# The WAVE file: the canonical header, 8-bit mono at 11025 per second, and audio that is neither
# silent nor implausibly short or long for the text's 14 syllables and three number words.
size=$(stat -c %s "$work/a.wav")
[ "$(head -c 4 "$work/a.wav")" = RIFF ] || fail "not a RIFF file"
rate=$(od -An -tu4 -j24 -N4 "$work/a.wav" | tr -d ' ')
[ "$rate" = 11025 ] || fail "rate $rate"
samples=$((size - 44))
ms=$((samples * 1000 / 11025))
[ "$ms" -gt 1500 ] && [ "$ms" -lt 12000 ] || fail "implausible length: $ms ms"
loud=$(od -An -tu1 -v -j44 "$work/a.wav" | tr -s ' ' '\n' |
       awk '$1 != "" && ($1 > 144 || $1 < 112) {n++} END {print n+0}')
[ "$loud" -gt $((samples / 20)) ] || fail "mostly silent: $loud of $samples samples"
echo "arauto-fala: $ms ms, $loud of $samples samples audible"

# The header written at the end gives the length of what was streamed out.
data=$(od -An -tu4 -j40 -N4 "$work/a.wav" | tr -d ' ')
[ "$data" = "$samples" ] || fail "header says $data samples, the file holds $samples"

# Without --say-marks: the explanations' way, the comma and the full stop not said but paused
# (half a second of silence after "flores"), the number said the same way.
"$exe" --trace --wav="$work/b.wav" "$text" > "$work/trace-b.txt"
grep -qx "file _44" "$work/trace-b.txt" && fail "the comma is said"
grep -qx "file _46" "$work/trace-b.txt" && fail "the full stop is said"
grep -qx "file _cento" "$work/trace-b.txt" || fail "the number is not said"
pauses=$(od -An -tu1 -v -j44 "$work/b.wav" | tr -s ' ' '\n' |
         awk -v long=$((11025 * 45 / 100)) '$1 != "" {
               if ($1 >= 126 && $1 <= 130) run++; else { if (run > long) n++; run = 0 } }
             END {if (run > long) n++; print n + 0}')
[ "$pauses" -ge 2 ] || fail "$pauses silences of half a second: the comma and the full stop make two"
echo "arauto-fala: the explanations' way pauses at the comma and the full stop"

# Played aloud with no window system (as over SSH, on the Linux console, in tmux): the audio
# device alone, here SDL's disk driver, which writes what it is given to a file in real time.
# Everything written to --wav, but the trailing silence, reaches the device, and nothing but
# Portuguese reaches standard error (the disk driver's own notice aside).
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR SDL_AUDIODRIVER=disk \
  SDL_DISKAUDIOFILE="$work/device.raw" "$exe" "$text" 2> "$work/play.err" ||
  fail "played without a display: exit code $? ($(cat "$work/play.err"))"
grep -v '^CRITICAL: ' "$work/play.err" | grep . && fail "messages while playing"
played=$(stat -c %s "$work/device.raw")
loud=$(od -An -tu1 -v "$work/device.raw" | tr -s ' ' '\n' |
       awk '$1 != "" && ($1 > 144 || $1 < 112) {n++} END {print n+0}')
[ "$played" -gt $((samples * 8 / 10)) ] && [ "$loud" -gt $((samples / 20)) ] ||
  fail "the device got $played bytes, $loud audible, for $samples samples"
echo "arauto-fala without a display: $played bytes played, $loud audible"
set +e
env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=none-such "$exe" casa 2> "$work/nosound.err"
rc=$?
set -e
[ "$rc" = 1 ] || fail "no audio output gives exit code $rc, not 1"
grep -q '^arauto-fala: O som n.o pode tocar' "$work/nosound.err" ||
  fail "no audio output: $(cat "$work/nosound.err")"
[ "$(wc -l < "$work/nosound.err")" = 1 ] || fail "no audio output: $(cat "$work/nosound.err")"
# The reason in Portuguese too, naming the sound system asked for (not the library's English).
grep -q 'o sistema de som n.o p.de come.ar (SDL_AUDIODRIVER=none-such)' "$work/nosound.err" ||
  fail "no audio output, the reason: $(cat "$work/nosound.err")"

# Messages in Portuguese, in the locale's encoding, naming options that exist.
set +e
LC_ALL=C.UTF-8 "$exe" --frontend=headless casa 2> "$work/bad.err"; rc=$?
set -e
[ "$rc" = 2 ] || fail "an unknown option gives exit code $rc"
grep -qx "arauto-fala: opção desconhecida '--frontend=headless'" "$work/bad.err" ||
  fail "unknown option: $(cat "$work/bad.err")"
LC_ALL=pt_BR.ISO-8859-1 "$exe" --bogus 2> "$work/latin1.err" || true
LC_ALL=C grep -q "op$(printf '\347\343')o desconhecida" "$work/latin1.err" ||
  fail "the message is not in Latin-1 for a Latin-1 locale"
LC_ALL=C "$exe" --bogus 2> "$work/ascii.err" || true
grep -q "opcao desconhecida" "$work/ascii.err" ||
  fail "the message is not in plain letters for the C locale"
"$exe" --help | grep -q '^Uso: arauto-fala ' || fail "--help: no Portuguese usage"

# The Portuguese text-to-speech server over MBROLA, when the engine and its br4 voice are there.
if command -v mbrola >/dev/null && [ -e /usr/share/mbrola/br4/br4 ]; then
  ph=$("$exe" --phonemes "Casa")
  [ "$(printf '%s\n' "$ph" | tr '\n' ' ')" = ";555| __  ;676|Casa k >a z a  __ " ] ||
    fail "--phonemes: $ph"
  pho=$("$exe" --pho "Casa")
  printf '%s\n' "$pho" | grep -qE '^a [0-9]+ 80 [0-9]+$' || fail "--pho lacks the stressed point: $pho"
  printf '%s\n' "$pho" | grep -vE '^(;.*|[a-z@_2]+ [0-9]+( [0-9]+ [0-9]+)*|)$' &&
    fail "--pho: a line that is not a phoneme line"
  "$exe" --server=3 --wav="$work/t.wav" "Bom dia." 2> "$work/err.txt" || fail "--server=3"
  [ -s "$work/err.txt" ] && fail "--server=3 did not open: $(cat "$work/err.txt")"
  loud=$(od -An -tu1 -v -j44 "$work/t.wav" | tr -s ' ' '\n' |
         awk '$1 != "" && ($1 > 144 || $1 < 112) {n++} END {print n+0}')
  [ "$loud" -gt 1000 ] || fail "--server=3 is silent"
  echo "arauto-fala --server=3: $loud samples audible"
fi
