#!/bin/bash
# The real console window under Xvfb: runs a whole consultation in the program's SDL window on a
# private X display, typing with xdotool (a Portuguese layout for the question: AltGr, dead keys,
# the ç key; then keys, clicks and wheel turns to toss the coins), takes screenshots with xwd and
# has screencheck read the window's cells and compare them with the expected text and colours:
# the title (white on blue), the question (white on red), the six cast lines (coins adding up to
# each line's value, the right line picture), the hexagram line, the menu prompt and the caret.
#
# usage: xvfb_window.sh HEXAFALA_EXE SOURCE_DIR BINARY_DIR
# Exit 0: passed; 1: failed; 77: skipped (Xvfb, xdotool or xwd is not installed).
# The screenshots (XWD and PNG), the checker's reports and the program's output stay in
# BINARY_DIR/test-artefacts/xvfb_window.
set -u
exe=$1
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
fail() {
  echo "FAIL: $*"
  [ -s "$out/program.err" ] && { echo "program's errors:"; tail -n 20 "$out/program.err"; }
  exit 1
}

# A display number of its own: Xvfb picks a free one and reports it. -noreset: by default the
# server rebuilds itself when its last client (here setxkbmap) leaves, and a program connecting
# just then finds no display.
Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 3>"$out/display" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$out/display" ] && break
  sleep 0.1
done
[ -s "$out/display" ] || { cat "$out/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=:$(head -n1 "$out/display" | tr -dc '0-9')
echo "display $DISPLAY"
command -v setxkbmap >/dev/null 2>&1 || fail "setxkbmap (x11-xkb-utils, which Xvfb needs) is missing"
setxkbmap us || fail "setxkbmap cannot load a layout"

# The program with the defaults of a first run: no user settings, audio on SDL's silent driver
# (prompts take their real time; keys cut them).
env XDG_CONFIG_HOME="$out/config" HOME="$out" SDL_AUDIODRIVER=dummy \
  "$exe" --frontend=window --seed=7 >"$out/program.out" 2>"$out/program.err" &
app_pid=$!

win=""
for _ in $(seq 150); do
  win=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
  [ -n "$win" ] && break
  alive "$app_pid" || break
  sleep 0.1
done
[ -n "$win" ] || { cat "$out/program.out"; fail "the program showed no window"; }
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
# The title a screen reader says on switching windows: the program's name, not its path.
title=$(xdotool getwindowname "$win")
[ "$title" = "Hexafala" ] || fail "the window's title is '$title', not 'Hexafala'"
echo "ok   title $title"
xdotool mousemove --window "$win" 300 400

# ---- Looking at the window.
base="$out/base.txt"
printf 'font %s\nanchor 1 1 FFFFFF 0000FF Projeto ARAUTO - HEXAFALA - v 1.2\n' "$font" >"$base"
shot() { xwd -silent -id "$win" -out "$out/$1.xwd" && "$check" "$out/$1.xwd" --png "$out/$1.png"; }
# wait_row NAME ROW REGEX SECONDS: until the row reads as the expression says.
wait_row() {
  local name=$1 row=$2 re=$3 until=$((SECONDS + $4))
  { cat "$base"; echo "match $row $re"; } >"$out/$name.expect"
  while [ $SECONDS -lt $until ]; do
    alive "$app_pid" || fail "the program ended early (waiting for: $re)"
    if shot "$name" && "$check" "$out/$name.xwd" "$out/$name.expect" >"$out/$name.check" 2>&1; then
      return 0
    fi
    sleep 0.3
  done
  "$check" "$out/$name.xwd" "$base" --dump >"$out/$name.dump" 2>&1
  sed -n '/screen as read/,$p' "$out/$name.dump"
  fail "row $row never read /$re/"
}
key() { xdotool key --clearmodifiers --delay 60 "$@"; }

# ---- The question, typed on a Portuguese keyboard.
wait_row question 23 '^Mergulhe nas suas dúvidas e tecle Enter:$' 30
setxkbmap pt || fail "setxkbmap cannot load the Portuguese layout"
sleep 0.3
key shift+a ccedilla x BackSpace   # A, ç, then an x taken back
key dead_tilde a o space           # ã by a dead key
key dead_acute e space             # é by a dead key
key alt+f                          # a system key: types nothing
key ISO_Level3_Shift+2             # AltGr+2: @, not Ctrl+Alt+2
key ISO_Level3_Shift+e             # AltGr+E: €
setxkbmap us
sleep 0.3
wait_row typed 24 '^Ação é @€$' 15

# ---- The screen review from the question field by its second chord, Ctrl+Shift+F9 (the X
# keymap keeps Ctrl+Alt+F9 for switching consoles): Page Down takes the review cursor, which the
# caret shows, to the first cell of the empty last row; Esc goes back to the field.
# wait_caret NAME ROW COL SECONDS: until the caret stands alone in that cell.
wait_caret() {
  local name=$1 until=$((SECONDS + $4))
  { cat "$base"; echo "caret $2 $3 FFFFFF 000000"; } >"$out/$name.expect"
  while [ $SECONDS -lt $until ]; do
    alive "$app_pid" || fail "the program ended early (waiting for the caret at $2,$3)"
    if shot "$name" && "$check" "$out/$name.xwd" "$out/$name.expect" >"$out/$name.check" 2>&1; then
      return 0
    fi
    sleep 0.3
  done
  cat "$out/$name.check"
  fail "the caret never stood at row $2, column $3"
}
key ctrl+shift+F9
sleep 0.5
key Next
wait_caret review 25 1 15
# A lone Ctrl silences speech and types nothing: the review is still there, its cursor unmoved.
key ctrl
sleep 0.5
wait_caret review_ctrl 25 1 5
key Escape
wait_row typed_again 24 '^Ação é @€$' 15
key Return

# ---- Eighteen coins: one key code each (extended keys and the wheel give two).
wait_row casting 24 '^Aperte uma tecla para jogar uma moeda$' 20
xdotool click 1                    # Enter            1
xdotool click 4                    # Up (0, 72)       3
xdotool click 5                    # Down (0, 80)     5
xdotool click 2                    # F9 (0, 67)       7
key F1 shift+Insert                # 0, 59; 0, 254   11
key ctrl+alt+f KP_Home             # 0, 33; 0, 71    15
key ctrl+b ctrl+backslash space    # 2; 28 (Ctrl+\, the dialling key); 32   18

# ---- The result and the menu.
wait_row menu 24 '^Qual sua opção \(aperte F1 para ajuda\):$' 60
final="$out/final.expect"
{
  cat "$base"
  echo "blank 1 34 80 000000"
  echo "blank 2 1 80 000000"
  echo "cells 3 1 FFFFFF FF0000 Ação é @€"
  echo "blank 3 10 80 000000"
  echo "match 4 ^( {53}Linhas móveis:)?\$"
  for i in 6 5 4 3 2 1; do
    echo "match $((11 - i)) ^Linha $i  [23] [23] [23] = [6-9]   (---  ---|--------)"
  done
  echo "cells 13 1 FFFFFF 0000FF Hexagrama diagnóstico: "
  echo "match 13 ^Hexagrama diagnóstico: [0-9]+ - [A-Z]"
  echo "cells 24 1 FFFFFF FF0000 Qual sua opção (aperte F1 para ajuda): "
  echo "caret 24 40 FFFFFF 000000"
  echo "blank 25 1 80 000000"
} >"$final"
passed=0
for _ in $(seq 10); do
  if shot final && "$check" "$out/final.xwd" "$final" --dump >"$out/final.check" 2>&1; then
    passed=1
    break
  fi
  sleep 0.3
done
cat "$out/final.check"
echo "screenshot: $out/final.png"
[ "$passed" = 1 ] || fail "the window does not show the consultation as expected"

# Each cast line adds up: three coins (2 or 3) make its value, drawn whole for 7 and 9, broken
# for 6 and 8, and marked => when it moves (6 and 9).
sed -n '/screen as read/,$p' "$out/final.check" | sed -n '6,11p' >"$out/lines.txt"
[ "$(grep -c '^|Linha [1-6]  ' "$out/lines.txt")" = 6 ] || fail "the six cast lines were not read"
while IFS= read -r l; do
  read -r a b c v <<<"$(sed -E 's/^\|Linha [1-6]  ([23]) ([23]) ([23]) = ([6-9]).*/\1 \2 \3 \4/' <<<"$l")"
  [ $((a + b + c)) = "$v" ] || fail "coins do not add up: $l"
  case $v in
    7|9) grep -q -- '= [79]   --------' <<<"$l" || fail "line picture: $l" ;;
    *) grep -q -- '= [68]   ---  ---' <<<"$l" || fail "line picture: $l" ;;
  esac
  case $v in
    6|9) grep -q ' => ' <<<"$l" || fail "moving line not marked: $l" ;;
    *) grep -q ' => ' <<<"$l" && fail "still line marked as moving: $l" ;;
  esac
done <"$out/lines.txt"
echo "ok   the six lines add up"

# A smaller window scales the font down: all 25 rows, the menu prompt among them, still show,
# with its caret; a larger one scales it up again.
for size in "700 420" "1200 760"; do
  read -r w h <<<"$size"
  xdotool windowsize "$win" "$w" "$h"
  name="resized_$w"
  {
    cat "$base"
    echo "cells 24 1 FFFFFF FF0000 Qual sua opção (aperte F1 para ajuda): "
    echo "caret 24 40 FFFFFF 000000"
    echo "match 13 ^Hexagrama diagnóstico: [0-9]+ - [A-Z]"
  } >"$out/$name.expect"
  # The cells fill the window: 80 x 25 of them fit, and they are as tall as a 25th of it allows
  # (less a few pixels for the font's own proportions).
  fills() {
    read -r cw ch <<<"$(sed -n 's/^grid: cells of \([0-9]*\) x \([0-9]*\) pixels.*/\1 \2/p' "$out/$name.check")"
    [ -n "$ch" ] && [ $((80 * cw)) -le "$w" ] && [ $((25 * ch)) -le "$h" ] &&
      { [ $((25 * (ch + 2))) -gt "$h" ] || [ $((80 * (cw + 2))) -gt "$w" ]; }
  }
  ok=0
  for _ in $(seq 30); do
    if shot "$name" && "$check" "$out/$name.xwd" "$out/$name.expect" >"$out/$name.check" 2>&1 &&
      fills; then
      ok=1
      break
    fi
    sleep 0.3
  done
  [ "$ok" = 1 ] || { cat "$out/$name.check"; fail "the window at $w x $h does not show the screen"; }
  echo "ok   window at $w x $h: the 25 rows in cells of $cw x $ch"
done

# Esc at the menu ends the program (after its closing prompt) with code 0.
key Escape
for _ in $(seq 200); do
  alive "$app_pid" || break
  sleep 0.1
done
alive "$app_pid" && fail "the program did not end after Esc"
wait "$app_pid"
code=$?
app_pid=""
[ "$code" = 0 ] || fail "the program ended with code $code"

# Without sound the program says so in a box drawn in the window, in the console's own font and
# colours (the caption yellow, the text white, on blue), which Enter closes.
env XDG_CONFIG_HOME="$out/config" HOME="$out" SDL_AUDIODRIVER=none-such \
  "$exe" --frontend=window --seed=7 >"$out/nosound.out" 2>"$out/nosound.err" &
app_pid=$!
win=""
for _ in $(seq 150); do
  win=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
  [ -n "$win" ] && break
  alive "$app_pid" || break
  sleep 0.1
done
[ -n "$win" ] || fail "the program without sound showed no window"
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
{
  cat "$base"
  echo "cells 10 5 FFFF00 0000FF hexafala: sem som"
  echo "cells 12 5 FFFFFF 0000FF O som não pode tocar"
  echo "match 16 Enter fecha esta mensagem\.$"
} >"$out/nosound.expect"
ok=0
for _ in $(seq 40); do
  if shot nosound && "$check" "$out/nosound.xwd" "$out/nosound.expect" >"$out/nosound.check" 2>&1; then
    ok=1
    break
  fi
  sleep 0.3
done
[ "$ok" = 1 ] || { "$check" "$out/nosound.xwd" "$base" --dump | sed -n '/screen as read/,$p'; fail "no message box in the console's font"; }
echo "ok   the no-sound message in the window's own box"
key Return
wait_row nosound_closed 23 '^Mergulhe nas suas dúvidas e tecle Enter:$' 30
echo "ok   Enter closed the box and the program went on"
echo "PASS"
exit 0
