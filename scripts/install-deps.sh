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
#   install-deps.sh arm64  the Debian package for arm64, cross-built here: the
#                          cross compilers, arm64's own libraries beside this
#                          machine's (multiarch) and qemu-user to run what it builds
#   install-deps.sh arm64-test  that, and arm64's GoogleTest for its tests
# Does nothing when they are all present already. Says one line a step;
# apt's own output goes to build/install-deps.log, named when a step fails.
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
# The arm64 build: Debian's cross compilers and pkgconf's arm64 wrapper, the
# arm64 development packages installed beside the amd64 ones (every one of
# them is Multi-Arch: same), and qemu-user, which runs the icon drawer while
# building and the arm64 program in its tests.
ARM64_PACKAGES="dpkg-dev crossbuild-essential-arm64 qemu-user pkgconf:arm64
libsdl2-dev:arm64 libvterm-dev:arm64 libpng-dev:arm64 zlib1g-dev:arm64"
FOREIGN_ARCH=""
mode=${1:-play}
# On an arm64 machine its package is the machine's own: nothing to cross.
if [ "$(dpkg --print-architecture 2>/dev/null)" = arm64 ]; then
    case "$mode" in
      arm64) mode=deb ;;
      arm64-test) mode=test ;;
    esac
fi
case "$mode" in
  play) ;;
  deb) PACKAGES="$PACKAGES dpkg-dev" ;;
  web) PACKAGES="$PACKAGES $WEB_PACKAGES" ;;
  # chromium-sandbox: chromium's own sandbox where the system gives a user
  # no namespaces of its own (a chroot, some containers and kernels); apt
  # would bring it as a recommendation, which these installs leave out.
  test) PACKAGES="$PACKAGES $WEB_PACKAGES $WINDOWS_PACKAGES chromium chromium-sandbox firefox-esr clang clang-format
libgtest-dev libgmock-dev libbenchmark-dev
xvfb xdotool x11-apps libxtst-dev
lintian appstream desktop-file-utils file" ;;
  windows) PACKAGES="$PACKAGES $WINDOWS_PACKAGES" ;;
  arm64) PACKAGES="$PACKAGES $ARM64_PACKAGES"; FOREIGN_ARCH=arm64 ;;
  arm64-test) PACKAGES="$PACKAGES $ARM64_PACKAGES libgtest-dev:arm64 libgmock-dev:arm64"
    FOREIGN_ARCH=arm64 ;;
  *) echo "usage: install-deps.sh [play|deb|web|windows|test|arm64|arm64-test]" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "marlovex: this system has no apt-get; install these packages (or their equivalents) by hand:" >&2
  echo "  $(echo $PACKAGES)" >&2
  exit 1
fi

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
missing=${missing# }
# A foreign architecture's packages can be had only once dpkg knows it.
addArch=""
if [ -n "$FOREIGN_ARCH" ] && [ "$(dpkg --print-architecture)" != "$FOREIGN_ARCH" ] &&
    ! dpkg --print-foreign-architectures | grep -qx "$FOREIGN_ARCH"; then
    addArch=$FOREIGN_ARCH
fi

[ -z "$missing" ] && [ -z "$addArch" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
  echo "marlovex: installing Debian packages through sudo, which may ask for your password"
  # The password is asked for here, in the open, not inside a step whose
  # output goes to the log.
  sudo -n true 2>/dev/null || sudo -v ||
    { echo "marlovex: sudo refused: install as root: apt-get install $missing" >&2; exit 1; }
else
  echo "marlovex: need root or sudo to install: $missing" >&2
  exit 1
fi

here=$(cd "$(dirname "$0")" && pwd)
log=$(cd "$here/.." && pwd)/build/install-deps.log
mkdir -p "$(dirname "$log")"
: >"$log"
step() {
  "$here/step.sh" "$log" "$@"
}
# console-data asks how to treat the console's keymap; unasked, it keeps the
# keymap as it is ("Don't touch keymap"), which is what the game wants.
export DEBIAN_FRONTEND=noninteractive
if [ -n "$addArch" ]; then
    step "adding the architecture $addArch to dpkg" $SUDO dpkg --add-architecture "$addArch"
fi
step "reading Debian's package lists" $SUDO apt-get update
# How many packages apt brings in with them (a simulation needs no root).
count=$(apt-get install --simulate --no-install-recommends $missing 2>/dev/null | grep -c '^Inst ' || true)
packages="${count:-some} packages"
[ "$count" = 1 ] && packages="1 package"
# shellcheck disable=SC2086
step "installing $missing ($packages with what they need)" \
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
