#!/bin/bash
# The real console window under Xvfb: starts the program in its SDL window on a private X
# display, types keys (and clicks and turns the wheel) with xdotool, takes screenshots with xwd
# and has screencheck compare the window's cells with the expected text and colours: the title
# row (white on blue), the echoed key codes (white on black), and the empty cells around them.
#
# usage: xvfb_window.sh HEXAFALA_EXE SOURCE_DIR BINARY_DIR
# Exit 0: passed; 1: failed; 77: skipped (Xvfb, xdotool or xwd is not installed).
# The screenshots, the checker's report and the program's output stay in
# BINARY_DIR/test-artefacts/xvfb_window.
set -u
exe=$1
src=$2
bin=$3

for tool in Xvfb xdotool xwd; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
check=$bin/screencheck
if [ ! -x "$check" ]; then
  echo "FAIL: the checker $check has not been built"
  exit 1
fi

out=$bin/test-artefacts/xvfb_window
rm -rf "$out"
mkdir -p "$out/config"
font=""
for f in /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf \
  /usr/share/fonts/dejavu/DejaVuSansMono-Bold.ttf /usr/share/fonts/TTF/DejaVuSansMono-Bold.ttf; do
  [ -f "$f" ] && font=$f && break
done
if [ -z "$font" ]; then
  echo "FAIL: the console font (DejaVu Sans Mono Bold) is not installed"
  exit 1
fi

xvfb_pid=""
app_pid=""
# A child that has ended stays a zombie until it is waited for: that counts as ended.
alive() { [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status"; }
cleanup() {
  # The program first, while its display is still there; then the display.
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null
    for _ in $(seq 50); do alive "$app_pid" || break; sleep 0.1; done
    kill -9 "$app_pid" 2>/dev/null
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

# A display number of its own: Xvfb picks a free one and reports it.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 3>"$out/display" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$out/display" ] && break
  sleep 0.1
done
if [ ! -s "$out/display" ]; then
  echo "FAIL: Xvfb did not start"
  cat "$out/xvfb.log"
  exit 1
fi
export DISPLAY=:$(head -n1 "$out/display" | tr -dc '0-9')
echo "display $DISPLAY"
setxkbmap us 2>/dev/null

# The program with the defaults of a first run: no user settings, silent audio.
env XDG_CONFIG_HOME="$out/config" HOME="$out" SDL_AUDIODRIVER=dummy \
  "$exe" --frontend=window >"$out/program.out" 2>"$out/program.err" &
app_pid=$!

win=""
for _ in $(seq 150); do
  win=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
  [ -n "$win" ] && break
  alive "$app_pid" || break
  sleep 0.1
done
if [ -z "$win" ]; then
  echo "FAIL: the program showed no window"
  cat "$out/program.out" "$out/program.err"
  exit 1
fi
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
xdotool mousemove --window "$win" 200 300
sleep 0.3

# Keys, each with the line the program echoes (row 4 onwards, below the program's hint).
rows=()
expect() { rows+=("$1"); }
key() { xdotool key --clearmodifiers --delay 30 "$@"; }
key a;                 expect "Tecla: 97 'a'"
key F1;                expect "Tecla estendida: 0, 59"
key ctrl+b;            expect "Tecla: 2"
key alt+f              # a system key: nothing
key ctrl+alt+f;        expect "Tecla estendida: 0, 33"
key shift+Insert;      expect "Tecla estendida: 0, 254"
key Return;            expect "Tecla: 13"
key ctrl+Return;       expect "Tecla: 10"
key BackSpace;         expect "Tecla: 8"
key KP_Home;           expect "Tecla estendida: 0, 71"
# A character outside the keyboard's layout (xdotool maps a spare key for it for a moment).
sleep 0.2; xdotool type --delay 200 'é'; sleep 0.3; expect "Tecla: 233 'é'"
xdotool click 1;       expect "Tecla: 13"
xdotool click 4;       expect "Tecla estendida: 0, 72"
xdotool click 5;       expect "Tecla estendida: 0, 80"
xdotool click 2;       expect "Tecla estendida: 0, 67"
# A layout with AltGr: AltGr+2 and AltGr+E type only their characters, a dead key composes.
if command -v setxkbmap >/dev/null 2>&1 && setxkbmap pt 2>/dev/null; then
  sleep 0.3
  xdotool key ISO_Level3_Shift+2;  expect "Tecla: 64 '@'"
  xdotool key ISO_Level3_Shift+e;  expect "Tecla: 128 '€'"
  xdotool key dead_acute e;        expect "Tecla: 233 'é'"
  setxkbmap us
else
  echo "note: setxkbmap cannot load a Portuguese layout; AltGr not tried"
fi

{
  echo "font $font"
  echo "anchor 1 1 FFFFFF 0000FF Projeto ARAUTO - HEXAFALA - v 1.2"
  echo "blank 1 34 80 000000"
  echo "blank 2 1 80 000000"
  echo "cells 3 1 FFFFFF 000000 Tecle qualquer coisa: cada tecla mostra os seus códigos. Esc termina."
  r=4
  for line in "${rows[@]}"; do
    echo "cells $r 1 FFFFFF 000000 $line"
    n=$(printf '%s' "$line" | wc -m)
    echo "blank $r $((n + 1)) 80 000000"
    r=$((r + 1))
  done
  # The caret (the window has the focus) waits at the start of the next row; below, nothing.
  echo "caret $r 1 FFFFFF 000000"
  echo "blank $r 2 80 000000"
  for ((k = r + 1; k <= 25; k++)); do echo "blank $k 1 80 000000"; done
} >"$out/expect.txt"

# The program echoes at its own pace: look again until the screen matches or time runs out.
passed=0
for attempt in $(seq 20); do
  sleep 0.3
  xwd -silent -id "$win" -out "$out/shot.xwd" || continue
  if "$check" "$out/shot.xwd" "$out/expect.txt" --png "$out/shot.png" >"$out/check.txt" 2>&1; then
    passed=1
    break
  fi
done
cat "$out/check.txt"
echo "screenshot: $out/shot.png (after $attempt look(s))"
if [ "$passed" != 1 ]; then
  "$check" "$out/shot.xwd" "$out/expect.txt" --dump >"$out/check-dump.txt" 2>&1
  sed -n '/screen as read/,$p' "$out/check-dump.txt"
  echo "FAIL: the window does not show what was typed"
  exit 1
fi

# Esc ends the program normally.
xdotool key Escape
for _ in $(seq 100); do
  alive "$app_pid" || break
  sleep 0.1
done
if alive "$app_pid"; then
  echo "FAIL: the program did not end after Esc"
  exit 1
fi
wait "$app_pid"
code=$?
app_pid=""
if [ "$code" != 0 ]; then
  echo "FAIL: the program ended with code $code"
  cat "$out/program.err"
  exit 1
fi
echo "PASS"
exit 0
