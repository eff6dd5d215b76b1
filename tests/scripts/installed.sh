#!/bin/bash
# The programs as installed (cmake --install into a temporary DESTDIR): they find their data and
# their modules where they were installed, the build folder out of reach, and carry no path of
# the build machine; an ordinary user runs them with the data root read-only, and nothing is
# written into it; without the window's library the terminal front end still runs. Run by ctest with: hexafala's path, the source folder, the build folder.
# Also run on an unpacked Debian package: installed.sh --tree=FOLDER checks the programs of
# FOLDER/usr without installing anything.
set -euo pipefail
src=$(realpath "$2"); bin=$(realpath "$3")
work=$(mktemp -d); trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
if [[ "$1" == --tree=* ]]; then
  dest="${1#--tree=}"
else
  dest="$work/dest"
  DESTDIR="$dest" cmake --install "$bin" --prefix /usr >/dev/null || fail "cmake --install"
fi
usr="$dest/usr"
version=$(sed -n 's/^project(hexafala VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
chmod -R a+rX "$work"

for p in hexafala hexafala-leitor hexafala-config arauto-fala; do
  [ -x "$usr/bin/$p" ] || fail "$p is not installed"
  line=$("$usr/bin/$p" --version) || fail "$p --version: exit code $?"
  [ "$line" = "$p $version" ] || fail "$p --version: $line"
done
for m in sdl espeak speechd brlapi; do
  [ -f "$usr/lib/hexafala/hexafala_$m.so" ] || fail "hexafala_$m.so is not installed"
done
[ -f "$usr/share/hexafala/windows/Arauto.ini" ] || fail "the data root is not installed"

# No path of the build machine in what is installed (but in a sanitized build, whose checks keep
# the sources' full names for their reports; no one installs one).
sanitized=no
grep -q '^HEXAFALA_SANITIZE:BOOL=ON$' "$bin/CMakeCache.txt" 2>/dev/null && sanitized=yes
for f in "$usr"/bin/* "$usr"/lib/hexafala/*; do
  [ "$sanitized" = no ] || break
  for p in "$src" "$bin"; do
    if strings -a "$f" | grep -F "$p"; then fail "$(basename "$f") names $p"; fi
  done
done

# Runs a command (after the variables it is given, NAME=VALUE) as an ordinary user (when this is
# the superuser), with the build folder and the source folder out of reach unless hide=no (an
# empty folder mounted over each, in a mount namespace of its own, where that can be made).
hide=yes
as_user() {
  if [ "$(id -u)" = 0 ]; then
    local cover=""
    if [ "$hide" = yes ] && unshare -m true 2>/dev/null; then
      cover="mount -t tmpfs none '$bin' && mount -t tmpfs none '$src' &&"
    fi
    unshare -m sh -c "$cover exec setpriv --reuid=65534 --regid=65534 --clear-groups \"\$@\"" - \
      env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run" "$@"
  else
    env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run" "$@"
  fi
}
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
[ "$(id -u)" = 0 ] && chown 65534:65534 "$work/home" "$work/run"
# The data root as a package leaves it, then read-only to everyone.
(cd "$usr/share/hexafala" && find . -type f -exec md5sum {} + | sort) > "$work/before"
chmod -R a-w "$usr/share/hexafala"

# A whole consultation: the speech speed changed, the full commentary given to the reader (its
# temporary file in the runtime folder, the reader found beside the program), the consultation
# saved under a bare name from inside the data root: it goes to the user's documents folder
# (here the home folder), not beside the data.
{
  echo "key ctrl+F4"
  echo "type 4"
  echo "type Devo mudar de emprego?"
  echo "key Enter"
  for i in $(seq 18); do echo "type x"; done
  echo "key d"
  echo "type s"
  echo "key r"
  echo "key g"
  echo "type consulta.txt"
  echo "key Enter"
  echo "key f"
} > "$work/keys.txt"
(cd "$usr/share/hexafala" &&
  as_user "$usr/bin/hexafala" --frontend=headless --script="$work/keys.txt" \
    --transcript="$work/home/out.txt" --seed=7) || fail "the headless consultation: exit code $?"
t="$work/home/out.txt"
grep -q '^[0-9]* sound winara/som/hexafala/ICINIC.wav [0-9]*$' "$t" || fail "no opening prompt"
grep -q '^|Hexagrama diagnóstico: [0-9]* - ' "$t" || fail "no diagnostic hexagram"
tail -1 "$t" | grep -Eq '^[0-9]+ exit 0$' || fail "the consultation did not end well"
grep -qF " run $usr/bin/hexafala-leitor $work/run/\$.\$\$\$" "$t" ||
  fail "the reader was not given the commentary from the runtime folder"
grep -q '^HEXAFALA - Projeto ARAUTO' "$work/home/consulta.txt" || fail "the consultation was not saved"

# The settings program writes the user's own configuration, never the shipped one.
as_user "$usr/bin/hexafala-config" --set TRADUTOR/VELOCIDADE=4 ||
  fail "hexafala-config --set: exit code $?"
grep -q '^VELOCIDADE=4' "$work/home/.config/Arauto/Arauto.ini" ||
  fail "hexafala-config did not write the user's configuration"
[ "$(as_user "$usr/bin/hexafala-config" --get TRADUTOR/VELOCIDADE)" = 4 ] ||
  fail "hexafala-config does not read the user's configuration back"

# arauto-fala writes a sound file.
as_user "$usr/bin/arauto-fala" --wav="$work/home/ola.wav" "Olá, casa 123." ||
  fail "arauto-fala --wav: exit code $?"
[ "$(head -c 4 "$work/home/ola.wav")" = RIFF ] || fail "arauto-fala wrote no sound"

# The modules come from the installed lib/hexafala only (the dynamic loader's own trace), the
# build folder in reach and a copy of a module beside the programs: the window's sound (SDL's
# dummy driver) and the espeak-ng voice.
hide=no
cp "$usr/lib/hexafala/hexafala_sdl.so" "$usr/lib/hexafala/hexafala_espeak.so" "$usr/bin/"
trace="LD_DEBUG=files LD_DEBUG_OUTPUT=$work/home/trace"
as_user $trace SDL_AUDIODRIVER=dummy "$usr/bin/arauto-fala" "casa" >/dev/null 2>&1 || true
as_user $trace "$usr/bin/arauto-fala" --server=4 --wav="$work/home/e.wav" "casa" >/dev/null 2>&1 ||
  true
grep -h 'file=[^ ]*hexafala_[a-z]*\.so ' "$work"/home/trace.* | sed 's/.*file=\([^ ]*\).*/\1/' |
  sort -u > "$work/modules"
grep -q "hexafala_sdl.so" "$work/modules" || fail "no module was loaded: the check could not fail"
grep -q "hexafala_espeak.so" "$work/modules" || fail "the espeak-ng module was not loaded"
if grep -v "^$usr/lib/hexafala/hexafala_[a-z]*\.so$" "$work/modules"; then
  fail "modules loaded from elsewhere than $usr/lib/hexafala"
fi
rm "$usr/bin/hexafala_sdl.so" "$usr/bin/hexafala_espeak.so"

# Without the window's library (a recommended package left out: here the library is hidden in a
# mount namespace of its own) the terminal front end still runs, silent: it says once that there
# is no sound and goes on to its first screen. Needs the superuser and tmux.
sdl=$(ldd "$usr/lib/hexafala/hexafala_sdl.so" | awk '/libSDL2-2\.0\.so/ {print $3}')
if [ "$(id -u)" = 0 ] && [ -n "$sdl" ] && command -v tmux >/dev/null && unshare -m true 2>/dev/null
then
  sock="hexafala-installed-$$"
  tm() { unshare -m sh -c "mount --bind /dev/null '$(realpath "$sdl")' && exec \"\$@\"" - \
    tmux -u -L "$sock" -f /dev/null "$@"; }
  trap 'tm kill-server >/dev/null 2>&1 || true; chmod -R u+w "$work"; rm -rf "$work"' EXIT
  pane() { tm capture-pane -p -t run; }
  wait_for() {
    local deadline=$((SECONDS + 30))
    until pane | grep -q "$1"; do
      [ $SECONDS -lt $deadline ] || { pane; fail "$2"; }
      sleep 0.1
    done
  }
  tm new-session -d -s run -x 80 -y 25 \
    "test ! -s '$(realpath "$sdl")' && touch '$work/hidden'; env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 HOME='$work/home' '$usr/bin/hexafala' --frontend=terminal 2>'$work/err'; sleep 600"
  wait_for 'O som n' "no message without the window's library"
  tm send-keys -t run Space
  wait_for 'HEXAFALA' "the terminal front end did not go on without the window's library"
  tm kill-server
  [ -f "$work/hidden" ] || fail "the window's library was not hidden: the check proves nothing"
fi

# Nothing was written into the data root.
chmod -R u+w "$usr/share/hexafala"
(cd "$usr/share/hexafala" && find . -type f -exec md5sum {} + | sort) > "$work/after"
cmp -s "$work/before" "$work/after" || { diff "$work/before" "$work/after" | head; fail "the data root changed"; }
echo "ok"
