#!/bin/bash
# The window as the desktop's assistive technology sees it: on a private X display with a private
# session bus, accessibility bus and registry, a client of the bus (tests/support/atspi_client.py)
# finds the program by name, reads its title row and the question typed by keys sent to the
# window, follows its caret and its text and caret events, reads a message box as an alert, and
# follows the reader's current line, and a screen reader is recognised by its name on the bus.
# Then the accessibility bus hangs: the program still takes keys, and one started then goes on;
# the buses die: the program still takes keys, and one started then goes on. Without a bus and
# with NO_AT_BRIDGE=1 the module is not even loaded.
#
# usage: atspi_window.sh HEXAFALA_EXE SOURCE_DIR BINARY_DIR
# Exit 0: passed; 1: failed; 77: skipped (a tool or python3-pyatspi is not installed).
set -u
exe=$1
src=$2
bin=$3
launcher=/usr/libexec/at-spi-bus-launcher
client="/usr/bin/python3 $src/tests/support/atspi_client.py"

for tool in Xvfb xdotool xwd xwininfo dbus-daemon dbus-send setxkbmap; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$launcher" ] || { echo "skipped: at-spi2-core is not installed"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }
check=$bin/screencheck
[ -x "$check" ] || { echo "FAIL: the checker $check has not been built"; exit 1; }
font=""
for f in /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf \
  /usr/share/fonts/dejavu/DejaVuSansMono-Bold.ttf; do
  [ -f "$f" ] && font=$f && break
done
[ -n "$font" ] || { echo "FAIL: the console font (DejaVu Sans Mono Bold) is not installed"; exit 1; }

out=$bin/test-artefacts/atspi_window
rm -rf "$out"
mkdir -p "$out/config" "$out/run"
chmod 700 "$out/run"

pids=()
alive() { [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status"; }
cleanup() {
  for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null; kill "$p" 2>/dev/null; done
  sleep 0.3
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$out"/*.err; do [ -s "$f" ] && { echo "--- $f"; tail -n 10 "$f"; }; done
  exit 1
}

Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 3>"$out/display" &
pids+=($!)
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$out/display" | tr -dc '0-9')
setxkbmap pt || fail "setxkbmap cannot load the Portuguese layout"
# Everything the bus daemons and the program keep goes under the test's own folders.
export HOME=$out XDG_RUNTIME_DIR=$out/run XDG_CONFIG_HOME=$out/config SDL_AUDIODRIVER=dummy
unset AT_SPI_BUS_ADDRESS NO_AT_BRIDGE

# ---- No bus at all: the window opens, the module stays unloaded.
module_loaded() { grep -q hexafala_atspi.so "/proc/$1/maps"; }
start_program() {  # NAME ARGS...: the program in the background; its pid in $app
  local name=$1
  shift
  "$@" >"$out/$name.out" 2>"$out/$name.err" &
  app=$!
  pids+=($app)
  [ "$name" = alert ] && return 0  # the box comes before the window is shown
  for _ in $(seq 150); do
    [ -n "$(xdotool search --onlyvisible --pid "$app" 2>/dev/null)" ] && return 0
    alive "$app" || break
    sleep 0.1
  done
  fail "$name: no window"
}
stop_program() { kill "$1" 2>/dev/null; for _ in $(seq 30); do alive "$1" || return 0; sleep 0.1; done; kill -9 "$1"; }

unset DBUS_SESSION_BUS_ADDRESS
start_program nobus "$exe" --frontend=window --seed=7
sleep 1
module_loaded "$app" && fail "the module was loaded without a bus"
stop_program "$app"
echo "ok   without a session bus the window opens and the module is not loaded"

# ---- The private session bus, its accessibility bus and registry.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$out/session.address" 4>"$out/session.pid" \
  || fail "no session bus"
pids+=($(cat "$out/session.pid"))
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$out/session.address")
"$launcher" --launch-immediately >"$out/launcher.log" 2>&1 &
pids+=($!)
launcher_pid=$!
a11y=""
for _ in $(seq 100); do
  a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ')
  [ -n "$a11y" ] && break
  sleep 0.1
done
[ -n "$a11y" ] || fail "the accessibility bus did not start"
a11y_pid=$(ps -o pid= --ppid "$launcher_pid" | head -n1 | tr -d ' ')
[ -n "$a11y_pid" ] && pids+=($a11y_pid)

start_program noat env NO_AT_BRIDGE=1 "$exe" --frontend=window --seed=7
sleep 1
module_loaded "$app" && fail "the module was loaded with NO_AT_BRIDGE=1"
stop_program "$app"
echo "ok   with NO_AT_BRIDGE=1 the module is not loaded"

# ---- A screen reader is recognised by its name on the bus ("orca").
named=$bin/atspi_named_app
[ -x "$named" ] || fail "$named has not been built"
looked=$(timeout 30 "$named" hexafala-probe --look 2>"$out/probe.err")
grep -q '^screen reader: 0$' <<<"$looked" || fail "without a screen reader the probe said: $looked"
"$named" orca >"$out/orca.out" 2>"$out/orca.err" &
orca=$!
pids+=($orca)
for _ in $(seq 100); do grep -q serving "$out/orca.out" && break; sleep 0.1; done
grep -q serving "$out/orca.out" || fail "the stand-in screen reader did not come up"
looked=$(timeout 30 "$named" hexafala-probe --look 2>"$out/probe.err")
grep -q '^screen reader: 1$' <<<"$looked" || fail "with orca on the bus the probe said: $looked"
kill "$orca"
echo "ok   a screen reader is recognised on the bus by its name, and its absence too"

# ---- A message box (the sound device cannot open) is an alert with its text.
start_program alert env SDL_AUDIODRIVER=none-such "$exe" --frontend=window --seed=7
timeout 60 $client alert hexafala "hexafala: sem som" >"$out/alert.client" 2>&1
cat "$out/alert.client"
grep -q '^done$' "$out/alert.client" || fail "the client's checks of the message box"
stop_program "$app"

# ---- The reader: its current line is the caret's.
leitor=$(dirname "$exe")/hexafala-leitor
start_program reader "$leitor" --frontend=window "$src/data/texts/ICH1.TXT"
xdotool windowfocus --sync "$(xdotool search --onlyvisible --pid "$app" | head -n1)" 2>/dev/null
timeout 60 $client reader hexafala-leitor >"$out/reader.client" 2>&1
cat "$out/reader.client"
grep -q '^done$' "$out/reader.client" || fail "the client's checks of the reader"
stop_program "$app"

# ---- The console read and followed.
start_program console "$exe" --frontend=window --seed=7
win=$(xdotool search --onlyvisible --pid "$app" | head -n1)
xdotool windowfocus --sync "$win" 2>/dev/null
timeout 90 $client console hexafala >"$out/console.client" 2>&1
cat "$out/console.client"
grep -q '^done$' "$out/console.client" || fail "the client's checks of the console"
reg_pid=$(dbus-send --address="$a11y" --print-reply=literal --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.atspi.Registry 2>/dev/null |
  awk '{print $NF}')
[ -n "$reg_pid" ] && pids+=($reg_pid)

# ---- The program goes on while the accessibility bus hangs, and once every bus is gone.
base="$out/base.txt"
printf 'font %s\nanchor 1 1 FFFFFF 0000FF Projeto ARAUTO - HEXAFALA - v 1.2\n' "$font" >"$base"
wait_row() {  # NAME ROW REGEX SECONDS
  local name=$1 until=$((SECONDS + $4))
  { cat "$base"; echo "match $2 $3"; } >"$out/$name.expect"
  while [ $SECONDS -lt $until ]; do
    alive "$app" || fail "the program ended (waiting for: $3)"
    xwd -silent -id "$win" -out "$out/$name.xwd" &&
      "$check" "$out/$name.xwd" "$out/$name.expect" >"$out/$name.check" 2>&1 && return 0
    sleep 0.3
  done
  fail "row $2 never read /$3/ ($name)"
}
[ -n "$a11y_pid" ] || fail "the accessibility bus's daemon was not found"
kill -STOP "$a11y_pid"
xdotool key --clearmodifiers End x
wait_row hung 24 '^Açaox$' 10
echo "ok   with the accessibility bus stopped, keys still reach the program"
# A program started while the bus hangs: its bridge waits on a thread of its own.
first_app=$app
first_win=$win
start_program hungstart "$exe" --frontend=window --seed=7
win=$(xdotool search --onlyvisible --pid "$app" | head -n1)
wait_row hungstart 23 '^Mergulhe nas suas dúvidas e tecle Enter:$' 30
stop_program "$app"
app=$first_app
win=$first_win
xdotool windowfocus --sync "$win" 2>/dev/null
echo "ok   a program started while the accessibility bus hangs goes on"
kill -9 "$a11y_pid" "$(cat "$out/session.pid")" "$launcher_pid" ${reg_pid:+"$reg_pid"} 2>/dev/null
xdotool key --clearmodifiers y
wait_row dead 24 '^Açaoxy$' 10
echo "ok   with every bus gone, keys still reach the program"
stop_program "$app"
# Started with a bus address where nothing answers any more.
start_program deadstart "$exe" --frontend=window --seed=7
win=$(xdotool search --onlyvisible --pid "$app" | head -n1)
wait_row deadstart 23 '^Mergulhe nas suas dúvidas e tecle Enter:$' 30
module_loaded "$app" || fail "the module was not tried with a bus address set"
stop_program "$app"
echo "ok   a program started after the buses died goes on"
echo PASS
exit 0
