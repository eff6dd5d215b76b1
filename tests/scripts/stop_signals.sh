#!/bin/bash
# SIGTERM, SIGINT and SIGHUP end every program at once: the window while it shows its "no sound"
# message box (modal: the program's thread is held inside it), the window at its question, and
# the key-to-silence benchmark in the middle of its cuts (no "terminate called" on the way out).
# Each must be gone within three seconds of the signal.
#
# usage: stop_signals.sh HEXAFALA_EXE SOURCE_DIR BINARY_DIR
# Exit 0: passed; 1: failed; 77: skipped (Xvfb or xdotool is not installed).
set -u
exe=$1
bin=$3
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
# In a sanitized build the window's libraries (D-Bus, under SDL) leave allocations behind at the
# end, which would change the exit code looked at here.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -s "$work/err" ] && tail -n 5 "$work/err"; exit 1; }
alive() { [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status"; }

Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 3>"$work/display" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display" | tr -dc '0-9')
mkdir -p "$work/config"

# ends_within PID SECONDS: true when the process (a child of this shell) ends by itself within
# that many seconds; its exit code is left in $code. A guard kills it when it does not.
ends_within() {
  ( sleep "$2"; kill -9 "$1" 2>/dev/null ) &
  local guard=$!
  wait "$1"
  code=$?
  kill "$guard" 2>/dev/null
  wait "$guard" 2>/dev/null
  [ "$code" != 137 ]
}
# window_of PID SECONDS: waits for a visible window of the process.
window_of() {
  for _ in $(seq $((10 * $2))); do
    xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1 && return 0
    alive "$1" || return 1
    sleep 0.1
  done
  return 1
}

for sig in TERM INT HUP; do
  # The "no sound" box: no audio driver can be had.
  env XDG_CONFIG_HOME="$work/config" HOME="$work" SDL_AUDIODRIVER=none-such \
    "$exe" --frontend=window >"$work/out" 2>"$work/err" &
  app_pid=$!
  for _ in $(seq 150); do grep -q 'som n' "$work/err" 2>/dev/null && break; sleep 0.1; done
  grep -q 'som n' "$work/err" || fail "no sound message before the box ($sig)"
  window_of "$app_pid" 15 || fail "no window with the message box ($sig)"
  sleep 1  # the box is drawn in the window, and waits there for a key
  sleep 0.5
  kill -"$sig" "$app_pid"
  ends_within "$app_pid" 3 || fail "SIG$sig did not end the window while its message box was open"
  app_pid=""
  [ "$code" = 0 ] || fail "the window ended with $code on SIG$sig in its message box (a close ends with 0)"

  # The window at its question, with sound (SDL's silent driver).
  env XDG_CONFIG_HOME="$work/config" HOME="$work" SDL_AUDIODRIVER=dummy \
    "$exe" --frontend=window >"$work/out" 2>"$work/err" &
  app_pid=$!
  window_of "$app_pid" 15 || fail "the window did not appear ($sig)"
  sleep 1
  kill -"$sig" "$app_pid"
  ends_within "$app_pid" 3 || fail "SIG$sig did not end the window"
  app_pid=""
  [ "$code" = 0 ] || fail "the window ended with $code on SIG$sig (a close ends with 0)"
done

bench=$bin/bench_key_to_silence
if [ -x "$bench" ]; then
  "$bench" --real-only --cuts=50 >"$work/out" 2>"$work/err" &
  app_pid=$!
  sleep 2
  kill -TERM "$app_pid"
  ends_within "$app_pid" 3 || fail "SIGTERM did not end bench_key_to_silence"
  app_pid=""
  ! grep -q 'terminate called' "$work/err" || fail "bench_key_to_silence: $(cat "$work/err")"
fi
echo "passed"
