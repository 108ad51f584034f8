#!/bin/sh
# Makes the Wine prefix the Windows tests run in (Wine's first start,
# wineboot, in a folder of our own), once:
#   wine-prefix.sh DIR
# A second run finds DIR made and does nothing. No window is shown and
# nothing is downloaded (Wine's Mono and Gecko are not wanted).
set -eu
[ $# -eq 1 ] || { echo "usage: wine-prefix.sh DIR" >&2; exit 2; }
mkdir -p "$(dirname "$1")"
dir=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -f "$dir/.marlovex-made" ] && exit 0
command -v wineboot >/dev/null 2>&1 || { echo "wine-prefix: no wineboot: run scripts/install-deps.sh windows" >&2; exit 1; }
rm -rf "$dir"
echo "wine-prefix: making $dir (once)" >&2
export WINEPREFIX="$dir" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
wineboot --init >"$dir.log" 2>&1 || { cat "$dir.log" >&2; exit 1; }
# wineboot returns before the prefix's registry is on the disk.
wineserver --wait
touch "$dir/.marlovex-made"
