#!/bin/bash
# The terminal front end in a real terminal: tmux runs hexafala in a detached 80 x 25 session and
# a whole consultation is typed into it (a question with accents, the coins, the help, D with the
# reader on the same terminal, saving, Esc). The same keys and seed are run on the headless front
# end first; every time the terminal run waits for a key, the terminal's screen (capture-pane)
# must be the headless run's screen at that wait. Then: Ctrl+Z and fg give the terminal back and
# take it again; a small terminal gets its message until it grows; without sound the program
# says so once. Exit 77 (skipped) only when tmux cannot run.
set -euo pipefail
exe="$1"; bin="$3"
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
work=$(mktemp -d)
sock="hexafala-test-$$"
tm() { tmux -u -L "$sock" -f /dev/null "$@"; }
cleanup() { tm kill-server >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT
if ! tm new-session -d -s probe -x 80 -y 25 'sleep 30' 2>"$work/err"; then
  echo "tmux cannot start a session: $(cat "$work/err"): skipped"
  exit 77
fi
tm kill-session -t probe
# Sound goes through SDL's disk driver into /dev/null with no delay between periods: the device
# takes the samples as fast as they come, so the long spoken texts (the help, the explanations)
# end in moments instead of their real length, and every wait for the end of speech is still
# there. The driver announces itself on the standard error, which therefore goes to a file (only
# that notice may be in it) instead of the terminal.
audio="SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=0"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 XDG_CONFIG_HOME="$work/config"
unset HEXAFALA_FRONTEND DISPLAY WAYLAND_DISPLAY
mkdir -p "$XDG_CONFIG_HOME"
saved="$work/salvo.txt"
trace="$work/trace"

fail() {
  echo "FAIL: $*"
  [ -f "$trace" ] && { echo "--- trace (last lines)"; tail -15 "$trace"; }
  echo "--- screen now"; tm capture-pane -p -t run 2>/dev/null || true
  exit 1
}

# ---- The keys: one keystroke per line, as headless script lines; tmux sends the same keys.
keys=()
for ch in M u d a n ç a; do keys+=("type $ch"); done
keys+=("key Space")
keys+=("type é")
keys+=("key Space")
for ch in d i f í c i l '?'; do keys+=("type $ch"); done
keys+=("key Enter")
for i in $(seq 18); do keys+=("type x"); done
keys+=("key F1" "type d" "type s")
reader_after=${#keys[@]}   # the reader starts with this key
keys+=("type g")
for ((i = 0; i < ${#saved}; i++)); do
  ch="${saved:i:1}"
  if [ "$ch" = " " ]; then keys+=("key Space"); else keys+=("type $ch"); fi
done
keys+=("key Enter" "key Esc")
printf '%s\n' "${keys[@]}" > "$work/keys.txt"

send() {
  local k="$1"
  case "$k" in
    "type "*) tm send-keys -t run -l "${k#type }" ;;
    "key Space") tm send-keys -t run Space ;;
    "key Enter") tm send-keys -t run Enter ;;
    "key Esc") tm send-keys -t run Escape ;;
    "key F"*) tm send-keys -t run "${k#key }" ;;
    *) fail "no tmux key for $k" ;;
  esac
}

# ---- The headless run: its screens, one file each, trailing blanks dropped.
"$exe" --frontend=headless --script="$work/keys.txt" --transcript="$work/ref.txt" --seed=7
[ -s "$saved" ] || fail "the headless run saved nothing"
rm -f "$saved"
mkdir "$work/ref"
awk -v dir="$work/ref" '
  /^[0-9]+ screen$/ { n++; rows = 25; next }
  rows > 0 { line = substr($0, 2, length($0) - 2); sub(/ +$/, "", line);
             print line > (dir "/" n); rows-- }' "$work/ref.txt"
screens=$(ls "$work/ref" | wc -l)
[ "$screens" -gt 20 ] || fail "only $screens screens in the headless run"

# ---- The terminal run.
pane() { tm capture-pane -p -t run | sed 's/ *$//'; }
# Waits (up to $2 seconds) until the command in $1 succeeds.
wait_until() {
  local deadline=$((SECONDS + $2))
  until eval "$1"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
count() { grep -c " $1 " "$trace" 2>/dev/null || true; }
# The first event of the given kinds after the n-th key handed over (n = 0: from the start).
after_key() {
  awk -v n="$1" -v kinds="$2" '
    $2 == "key" { k++ } k >= n && index(" " kinds " ", " " $2 " ") { print $2; exit }' \
    "$trace" 2>/dev/null
}
matches() { pane > "$work/now"; cmp -s "$work/now" "$work/ref/$1"; }
# Fails when the program wrote anything but the disk driver's notice to its standard error.
quiet_stderr() {
  if grep -v -e 'SDL disk i/o audio driver' -e 'Writing to file \[/dev/null\]' "$1"; then
    fail "the program wrote the lines above to its standard error ($2)"
  fi
}
check_screen() {
  local w
  w=$(count wait)
  [ -f "$work/ref/$w" ] || fail "the terminal run waited for a key more often ($w) than the headless run"
  if ! wait_until "matches $w" 60; then
    echo "--- headless screen $w"; cat "$work/ref/$w"
    diff "$work/ref/$w" "$work/now" || true
    fail "screen at wait $w differs"
  fi
  compared=$((compared + 1))
}

tm new-session -d -s run -x 80 -y 25 \
  "stty -g > '$work/stty-before'; HEXAFALA_TERMINAL_TRACE='$trace' $audio \
   '$exe' --frontend=terminal --seed=7 2>'$work/stderr'; echo \$? > '$work/exit'; \
   stty -g > '$work/stty-after'; sleep 600"
compared=0
wait_until "[ -n \"\$(after_key 0 'wait idle')\" ]" 120 || fail "the program never asked for a key"
[ "$(after_key 0 'wait idle')" = wait ] && check_screen
for ((j = 1; j <= ${#keys[@]}; j++)); do
  send "${keys[j - 1]}"
  wait_until "[ \$(count key) -ge $j ]" 180 || fail "key $j (${keys[j - 1]}) was not taken"
  if [ "$j" = "$reader_after" ]; then
    # The reader takes the terminal, reads from the top; Esc closes it and hexafala takes over.
    wait_until "[ -n \"\$(after_key $j 'child')\" ]" 60 || fail "the reader was not started"
    wait_until "pane | grep -q '[[:alpha:]]'" 60 || fail "the reader shows nothing"
    sleep 1
    pane > "$work/reader-screen"
    # The terminal's cursor stands at the start of the line being read (rows 2 to 24), not on
    # the status line, so that the user's screen reader and braille display follow the reading.
    at=$(tm display -p -t run '#{cursor_x} #{cursor_y}')
    read -r cx cy <<<"$at"
    [ "$cx" = 0 ] && [ "$cy" -ge 1 ] && [ "$cy" -le 23 ] ||
      fail "in the reader the cursor is at column $cx, row $cy (0-based), not on the line read"
    tm send-keys -t run Escape
    wait_until "[ -n \"\$(after_key $j 'back')\" ]" 60 || fail "the reader did not give the terminal back"
  fi
  [ "$j" = "${#keys[@]}" ] && break
  wait_until "[ -n \"\$(after_key $j 'wait idle')\" ]" 180 || fail "no key asked for after key $j"
  [ "$(after_key $j 'wait idle')" = wait ] && check_screen
done
wait_until "[ -s '$work/exit' ]" 60 || fail "the program did not end"
[ "$(cat "$work/exit")" = 0 ] || fail "exit code $(cat "$work/exit"): $(cat "$work/stderr")"
quiet_stderr "$work/stderr" consultation
[ "$(count wait)" = "$screens" ] || fail "the terminal run waited $(count wait) times, the headless one $screens"
[ "$compared" -gt 20 ] || fail "only $compared screens compared"
grep -q 'HEXAFALA - Projeto ARAUTO' "$saved" || fail "the terminal run saved nothing"
grep -q 'Mudança é difícil?' "$saved" || fail "the question in the saved file (UTF-8)"
cmp -s "$work/stty-before" "$work/stty-after" || fail "terminal modes not restored"
[ "$(tm display -p -t run '#{alternate_on}#{cursor_flag}')" = 01 ] || fail "screen or cursor not restored"
# The reader showed the diagnostic hexagram's text.
hexagram=$(grep -ho 'Hexagrama diagnóstico: [0-9]* - [^/]*' "$work/ref"/* | head -1 | sed 's/.* - //; s/ *$//')
[ -n "$hexagram" ] || fail "no diagnostic hexagram in the headless run"
grep -qF "$hexagram" "$work/reader-screen" || { cat "$work/reader-screen"; fail "the reader did not show $hexagram"; }

# Measured: bytes written for each key typed in the question, and the time from a key reaching
# the program (held keys are handed over once the echo of the one before has been heard) to the
# screen being written.
awk '
  $2 == "key" { k++; t = $1 }
  $2 == "out" && t && k >= 1 && k <= 17 && !seen[k]++ { n++; bytes += $3; if ($3 > most) most = $3;
                                                       us += $1 - t; t = 0 }
  END { if (n) printf "question keys: %d, bytes written per key: %.1f average, %d at most; key to screen %.2f ms average\n", n, bytes / n, most, us / n / 1000 }' "$trace"
most=$(awk '$2 == "key" { k++ } $2 == "out" && k >= 1 && k <= 17 && !seen[k]++ && $3 > m { m = $3 } END { print m + 0 }' "$trace")
[ "$most" -gt 0 ] && [ "$most" -lt 200 ] || fail "a key typed in the question wrote $most bytes"
echo "terminal consultation: $compared screens equal to the headless run's"
tm kill-session -t run

# ---- Ctrl+Z and fg: the shell gets its terminal back, then the program its screen.
tm new-session -d -s run -x 80 -y 25 "bash --norc --noprofile -i"
tm send-keys -t run "stty -g > '$work/shell-stty'; \
  $audio '$exe' --frontend=terminal --seed=7 2>'$work/stderr-jobs'" Enter
wait_until "matches 1" 60 || fail "first screen in the job-control run"
tm send-keys -t run C-z
wait_until "[ \"\$(tm display -p -t run '#{alternate_on}')\" = 0 ]" 30 || fail "Ctrl+Z left the screen"
tm send-keys -t run "stty -g > '$work/stopped-stty'" Enter
wait_until "[ -s '$work/stopped-stty' ]" 30 || fail "the shell did not run while stopped"
cmp -s "$work/shell-stty" "$work/stopped-stty" || fail "modes not restored on Ctrl+Z"
tm send-keys -t run "fg" Enter
wait_until "matches 1" 60 || fail "the screen did not come back after fg"
tm send-keys -t run -l "x"
wait_until "pane | grep -q '^x'" 30 || fail "no keys after fg"
quiet_stderr "$work/stderr-jobs" "Ctrl+Z and fg"
tm kill-session -t run

# ---- A request to end closes the program; a crash ends it: both give the terminal back.
for sig in TERM SEGV; do
  rm -f "$work/pid" "$work/exit" "$work/stty-before" "$work/stty-after"
  tm new-session -d -s run -x 80 -y 25 \
    "stty -g > '$work/stty-before'; sh -c 'echo \$\$ > \"$work/pid\"; $audio \
     exec \"$exe\" --frontend=terminal 2>\"$work/stderr-$sig\"'; echo \$? > '$work/exit'; \
     stty -g > '$work/stty-after'; sleep 600"
  wait_until "matches 1" 60 || fail "first screen before SIG$sig"
  quiet_stderr "$work/stderr-$sig" "before SIG$sig"
  kill -"$sig" "$(cat "$work/pid")"
  wait_until "[ -s '$work/stty-after' ]" 60 || fail "the program did not end on SIG$sig"
  case $sig in
    TERM) [ "$(cat "$work/exit")" = 0 ] || fail "SIGTERM: exit code $(cat "$work/exit")" ;;
    SEGV) [ "$(cat "$work/exit")" != 0 ] || fail "SIGSEGV: the program ended normally" ;;
  esac
  cmp -s "$work/stty-before" "$work/stty-after" || fail "modes not restored after SIG$sig"
  [ "$(tm display -p -t run '#{alternate_on}#{cursor_flag}')" = 01 ] || fail "screen not restored after SIG$sig"
  tm kill-session -t run
done

# ---- A small terminal waits with a message until it grows; without sound, a message once.
tm new-session -d -s run -x 60 -y 20 \
  "SDL_AUDIODRIVER=none-such '$exe' --frontend=terminal --seed=7; sleep 600"
wait_until "pane | grep -q 'O terminal tem 60 x 20'" 60 || fail "no message for a small terminal"
tm resize-window -t run -x 80 -y 25
# The speech start-up says, once, that the audio device did not open, and the program goes on to
# its first screen.
wait_until "pane | grep -q 'O som n'" 60 || fail "no message without sound"
tm send-keys -t run Space
wait_until "pane | grep -q 'HEXAFALA'" 60 || fail "the program did not go on after the message"
tm kill-session -t run
# Once per session: the reader started by a program that has said it (which its environment
# tells) does not say it again, and reads on; started alone, it says it.
printf 'Primeira linha.\n' > "$work/texto.txt"
for told in 1 0; do
  tm new-session -d -s run -x 80 -y 25 \
    "HEXAFALA_SOUND_WARNED=$told SDL_AUDIODRIVER=none-such '$bin/hexafala-leitor' \
     --frontend=terminal '$work/texto.txt'; sleep 600"
  wait_until "pane | grep -q 'O som n\|Primeira linha'" 60 || fail "the reader shows nothing"
  sleep 0.5
  if [ "$told" = 1 ]; then
    pane | grep -q 'O som n' && fail "the reader said again that there is no sound"
    pane | grep -q 'Primeira linha' || fail "the reader did not show its text"
  else
    pane | grep -q 'O som n' || fail "the reader alone did not say that there is no sound"
  fi
  tm kill-session -t run
done
echo "terminal front end: ok"
