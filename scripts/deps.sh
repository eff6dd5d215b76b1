#!/bin/sh
# Installs the Debian packages the build, the program and the tests need, when they are missing.
set -e
PACKAGES="build-essential cmake pkg-config libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core
googletest libgtest-dev libbenchmark-dev clang libclang-rt-dev xvfb xdotool x11-apps
libespeak-ng-dev espeak-ng-data espeak-ng tmux"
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
