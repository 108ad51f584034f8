#!/bin/sh
# Runs a player's binary once, headless: through the opening to the first
# level's fight, and checks that it got there. Used on the release build and
# on the binary unpacked from the Debian package.
#   release_smoke.sh BINARY
# MARLOVEX_EMULATOR, when set, is the command that runs a binary of another
# architecture ("qemu-aarch64").
set -eu
binary=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The opening waits for a key at its end (at about 50 s on the reference
# machine); the first level's fight follows.
printf '55000 tap Space\n' > keys.txt
# shellcheck disable=SC2086
if ! ${MARLOVEX_EMULATOR:-} "$binary" --no-config --headless --seed 1 --clock 12:00:00 --script keys.txt --until 65000 \
        --dump-state state.json --snapshot 65000:play.png >out.txt 2>err.txt; then
    echo "release smoke: $binary failed:" >&2
    cat err.txt >&2
    exit 1
fi
for field in '"screenMode": 12' '"level": 1' '"demoRunning": 0' '"shieldPower": 200' \
             '"exitReason": "until"'; do
    if ! grep -q "$field" state.json; then
        echo "release smoke: $binary did not reach the play screen (no $field):" >&2
        cat state.json >&2
        exit 1
    fi
done
[ -s play.png ] || { echo "release smoke: no snapshot of the play screen" >&2; exit 1; }
echo "release smoke: $binary reached the play screen"
