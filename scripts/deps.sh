#!/bin/sh
# Installs the Debian packages the build, the program and the tests need, when they are missing.
set -e
PACKAGES="build-essential cmake pkg-config libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core
googletest libgtest-dev clang libclang-rt-dev xvfb xdotool x11-apps
libespeak-ng-dev espeak-ng-data espeak-ng libbrlapi-dev brltty liblouis-bin
libspeechd-dev speech-dispatcher speech-dispatcher-espeak-ng libasound2-data tmux
debhelper dpkg-dev lintian appstream desktop-file-utils man-db
libatk1.0-dev libatk-bridge2.0-dev libdbus-1-dev at-spi2-core python3-pyatspi x11-utils"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi

# The MBROLA engine (contrib) and its Brazilian voices (non-free). Most systems list only main, so
# the system's own Debian sources entry is copied to a private file with the components changed,
# and apt-get reads only that file, with its own package lists and cache; the system's apt
# configuration is left as it is.
MBROLA_PACKAGES="mbrola mbrola-br1 mbrola-br3 mbrola-br4"
missing=""
for p in $MBROLA_PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
SYSTEM_SOURCES=/etc/apt/sources.list.d/debian.sources
if [ -n "$missing" ] && [ -r "$SYSTEM_SOURCES" ]; then
  echo "Installing:$missing"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  private=$(mktemp -d)
  trap 'rm -rf "$private"' EXIT
  mkdir -p "$private/lists/partial" "$private/cache/archives/partial"
  sed 's/^Components:.*/Components: contrib non-free/' "$SYSTEM_SOURCES" > "$private/extra.sources"
  chmod -R a+rX "$private"
  APT_PRIVATE="-o Dir::Etc::sourcelist=$private/extra.sources -o Dir::Etc::sourceparts=-
    -o Dir::State::Lists=$private/lists -o Dir::Cache=$private/cache -o DPkg::Lock::Timeout=300"
  $SUDO apt-get $APT_PRIVATE update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get $APT_PRIVATE install -y -qq \
    --no-install-recommends $MBROLA_PACKAGES
elif [ -n "$missing" ]; then
  echo "No $SYSTEM_SOURCES to copy: not installing$missing" >&2
fi
