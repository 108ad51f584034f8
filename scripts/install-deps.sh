#!/bin/sh
# Installs the Debian packages MARLOVEX needs.
#   install-deps.sh        what building and playing the game needs
#   install-deps.sh deb    that, and what building the Debian package needs
#   install-deps.sh web    that, and what building the browser build needs
#   install-deps.sh test   all of that, and the tools the tests and benchmarks
#                          use (the two browsers the web page is tested in
#                          among them)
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
case "${1:-play}" in
  play) ;;
  deb) PACKAGES="$PACKAGES dpkg-dev" ;;
  web) PACKAGES="$PACKAGES $WEB_PACKAGES" ;;
  # chromium-sandbox: chromium's own sandbox where the system gives a user
  # no namespaces of its own (a chroot, some containers and kernels); apt
  # would bring it as a recommendation, which these installs leave out.
  test) PACKAGES="$PACKAGES dpkg-dev $WEB_PACKAGES chromium chromium-sandbox firefox-esr clang clang-format
libgtest-dev libgmock-dev libbenchmark-dev
xvfb xdotool x11-apps libx11-dev libxtst-dev
lintian appstream desktop-file-utils" ;;
  *) echo "usage: install-deps.sh [play|deb|web|test]" >&2; exit 2 ;;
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
[ -z "$missing" ] && exit 0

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
step "reading Debian's package lists" $SUDO apt-get update
# How many packages apt brings in with them (a simulation needs no root).
count=$(apt-get install --simulate --no-install-recommends $missing 2>/dev/null | grep -c '^Inst ' || true)
packages="${count:-some} packages"
[ "$count" = 1 ] && packages="1 package"
# shellcheck disable=SC2086
step "installing $missing ($packages with what they need)" \
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
