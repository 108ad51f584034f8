#!/bin/sh
# Installs the Debian packages MARLOVEX needs.
#   install-deps.sh        what building and playing the game needs
#   install-deps.sh deb    that, and what building the Debian package needs
#   install-deps.sh web    that, and what building the browser build needs
#   install-deps.sh windows  that, and the MinGW-w64 compilers, Wine and the
#                          tools that fetch and build the Windows build's
#                          libraries from Debian's sources
#   install-deps.sh test   all of that, and the tools the tests and benchmarks
#                          use (the two browsers the web page is tested in
#                          among them)
# Does nothing when they are all present already.
set -eu

PACKAGES="build-essential cmake pkg-config
libsdl2-dev libx11-dev libvterm-dev libpng-dev zlib1g-dev console-data"
# The browser build: Debian's Emscripten (its own SDL2, zlib and libpng would
# be downloaded at build time, so the web build uses none of them) and Node
# for the page's test driver. Some Node packages bring npm along; Debian's
# own npm is asked for only where the command is missing (it cannot be
# installed beside those).
WEB_PACKAGES="emscripten nodejs python3"
command -v npm >/dev/null 2>&1 || WEB_PACKAGES="$WEB_PACKAGES npm"
# The Windows build: the compilers with POSIX threads, apt-get source's
# unpacker (dpkg-source), zip for the package and Wine to run it.
WINDOWS_PACKAGES="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
binutils-mingw-w64-x86-64 dpkg-dev zip wine wine64"
case "${1:-play}" in
  play) ;;
  deb) PACKAGES="$PACKAGES dpkg-dev" ;;
  web) PACKAGES="$PACKAGES $WEB_PACKAGES" ;;
  windows) PACKAGES="$PACKAGES $WINDOWS_PACKAGES" ;;
  test) PACKAGES="$PACKAGES dpkg-dev $WEB_PACKAGES $WINDOWS_PACKAGES chromium firefox-esr clang clang-format
libgtest-dev libgmock-dev libbenchmark-dev
xvfb xdotool x11-apps libx11-dev libxtst-dev
lintian appstream desktop-file-utils" ;;
  *) echo "usage: install-deps.sh [play|deb|web|windows|test]" >&2; exit 2 ;;
esac

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done 2>/dev/null || true

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "marlovex: this system has no apt-get; install these packages (or their equivalents) by hand:" >&2
  echo "  $(echo $PACKAGES)" >&2
  exit 1
fi

[ -z "$missing" ] && exit 0

echo "marlovex: installing Debian packages:$missing" >&2
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "marlovex: need root or sudo to install:$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
