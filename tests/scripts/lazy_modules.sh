#!/bin/bash
# The window, the sound and the speech libraries are loaded only when used: hexafala and
# arauto-fala are not linked with them, and neither the headless front end nor arauto-fala
# --wav loads one of the program's modules (the dynamic loader's own trace, LD_DEBUG=files, is
# read). Run by ctest with: hexafala's path, the source folder, the build folder.
set -euo pipefail
exe="$1"; bin="$3"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
fail() { echo "FAIL: $*"; exit 1; }
heavy='libSDL2|libSDL2_ttf|libspeechd|libespeak-ng|libbrlapi'
modules='hexafala_(sdl|espeak|speechd|brlapi)\.so'

for f in "$exe" "$bin/arauto-fala"; do
  [ -x "$f" ] || continue
  if ldd "$f" | grep -E "$heavy"; then fail "$(basename "$f") is linked with a heavy library"; fi
done
for m in sdl espeak speechd brlapi; do
  [ -f "$bin/hexafala_$m.so" ] || fail "the module hexafala_$m.so is not built"
done

# Runs a command with the loader's trace in $work/trace.*; fails when a module or a heavy
# library was loaded.
loads_none() {
  local what="$1"; shift
  rm -f "$work"/trace.*
  LD_DEBUG=files LD_DEBUG_OUTPUT="$work/trace" "$@" || fail "$what: exit code $?"
  ls "$work"/trace.* >/dev/null 2>&1 || fail "$what: the loader wrote no trace"
  if grep -hE "file=.*($modules|$heavy)" "$work"/trace.*; then fail "$what loaded the above"; fi
}

printf 'casa\n' > "$work/one.txt"
if [ -x "$bin/arauto-fala" ]; then
  loads_none "arauto-fala --wav" "$bin/arauto-fala" --wav="$work/o.wav" --file="$work/one.txt"
  [ -s "$work/o.wav" ] || fail "arauto-fala wrote no sound"
fi

{
  echo "type Devo mudar de emprego?"
  echo "key Enter"
  for i in $(seq 18); do echo "type x"; done
  echo "key f"
} > "$work/keys.txt"
loads_none "the headless front end" \
  "$exe" --frontend=headless --script="$work/keys.txt" --transcript="$work/out.txt" --seed=7
grep -q '^[0-9]* sound winara/som/hexafala/ICINIC.wav [0-9]*$' "$work/out.txt" ||
  fail "the headless run did not play the opening prompt"

# The trace does see a module when one is loaded: the check above can fail.
if [ -x "$bin/arauto-fala" ]; then
  rm -f "$work"/trace.*
  LD_DEBUG=files LD_DEBUG_OUTPUT="$work/trace" SDL_AUDIODRIVER=dummy \
    "$bin/arauto-fala" --file="$work/one.txt" >/dev/null 2>&1 || true
  grep -qE "file=.*hexafala_sdl\.so" "$work"/trace.* ||
    fail "speaking aloud did not load the SDL module"
fi
echo "ok"
