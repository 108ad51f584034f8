#!/bin/sh
# Plays the same key scripts on two builds of marlovex and compares what they
# wrote, byte for byte: a run is a function of its seed, its start time and
# its keys, whatever the CPU, the compiler or the system.
#   compare_runs.sh [-j JOBS] [-o DIR] REFERENCE OTHER SCRIPT...
# REFERENCE and OTHER are the commands that run each build, with absolute
# paths: they run in directories of their own ("$PWD/build/test/marlovex",
# "qemu-aarch64 $PWD/build/test-arm64/marlovex"). Each SCRIPT names its options
# on its "replay with: marlovex ..." line, as a key record does. A run
# writes the game's state at its end, its sound, the screen every few
# seconds of machine time, the text screen it leaves on the terminal, its
# high score table and its exit status; every one must be the same from
# both. The runs are kept in DIR (default: a scratch directory, removed when
# all is the same); those that differ are left there, and named.
set -eu

usage() {
    echo "usage: compare_runs.sh [-j JOBS] [-o DIR] REFERENCE OTHER SCRIPT..." >&2
    exit 2
}
jobs=$(nproc 2>/dev/null || echo 2)
out=""
while getopts j:o: flag; do
    case $flag in
        j) jobs=$OPTARG ;;
        o) out=$OPTARG ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 3 ] || usage
reference=$1
other=$2
shift 2

if [ -n "$out" ]; then
    rm -rf "$out"
    mkdir -p "$out"
    keep=yes
else
    out=$(mktemp -d)
    keep=""
fi
out=$(realpath "$out")

# The screen is looked at every `step` ms, some 60 times over a run: to its
# --until, or else a minute past the script's last key.
snapshots() {
    script=$1
    until=$2
    if [ -z "$until" ]; then
        last=$(sed -n 's/^ *\([0-9][0-9]*\) .*/\1/p' "$script" | sort -n | tail -n 1)
        until=$((${last:-0} + 60000))
    fi
    step=$((until / 60 / 1000 * 1000))
    [ "$step" -ge 1000 ] || step=1000
    t=$step
    while [ "$t" -le "$until" ]; do
        printf -- '--snapshot %d:screen-%07d.png ' "$t" "$t"
        t=$((t + step))
    done
}

# One build's run of a case, in DIR: run DIR COMMAND OPTIONS CAPTURES.
run() {
    cd "$1"
    status=0
    # shellcheck disable=SC2086
    $2 $3 --script keys.txt $4 >screen.txt 2>err.txt </dev/null || status=$?
    echo "$status" >status
}

# One case, in its own directory: both builds play the script side by side,
# each in a directory of its own, and every file is compared.
play() {
    script=$(realpath "$1")
    name=$(basename "$script" .txt)
    options=$(sed -n 's/^# replay with: marlovex \(.*\) --script .*/\1/p' "$script" | head -n 1)
    if [ -z "$options" ]; then
        echo "$name: no 'replay with: marlovex ... --script' line" >"$out/$name.result"
        return 0
    fi
    until=$(echo "$options" | sed -n 's/.*--until \([0-9]*\).*/\1/p')
    captures="--dump-state state.json --audio-out sound.wav $(snapshots "$script" "$until")"
    for side in reference other; do
        mkdir -p "$out/$name/$side"
        cp "$script" "$out/$name/$side/keys.txt"
    done
    run "$out/$name/reference" "$reference" "$options" "$captures" &
    run "$out/$name/other" "$other" "$options" "$captures"
    wait
    (cd "$out/$name/reference" && find . -type f | LC_ALL=C sort) >"$out/$name/files"
    differs=""
    if ! (cd "$out/$name/other" && find . -type f | LC_ALL=C sort) | cmp -s - "$out/$name/files"; then
        differs="the files written"
    fi
    while read -r file; do
        cmp -s "$out/$name/reference/$file" "$out/$name/other/$file" ||
            differs="$differs ${file#./}"
    done <"$out/$name/files"
    shots=$(grep -c '^\./screen-' "$out/$name/files" || true)
    reason=$(sed -n 's/.*"exitReason": "\([^"]*\)".*/\1/p' "$out/$name/reference/state.json" 2>/dev/null)
    status=$(cat "$out/$name/reference/status")
    if [ "$status" -ne 0 ]; then
        # Two runs that fail alike prove nothing.
        echo "$name: the reference run failed (status $status): $(head -n 3 "$out/$name/reference/err.txt")" \
            >"$out/$name.result"
    elif [ -n "$differs" ]; then
        echo "$name: DIFFERENT:$differs" >"$out/$name.result"
    else
        echo "$name: the same ($reason, $shots screens, sound, state, table, text screen)" >"$out/$name.result"
        # A whole game's sound is tens of megabytes: what is the same goes.
        rm -rf "$out/$name"
    fi
}

# The cases run JOBS at a time (each runs both builds).
running=0
for script in "$@"; do
    play "$script" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

failed=0
for script in "$@"; do
    result=$out/$(basename "$script" .txt).result
    cat "$result"
    grep -q ': the same ' "$result" || failed=1
done
if [ "$failed" -ne 0 ]; then
    echo "compare_runs: the runs that differ are in $out" >&2
    exit 1
fi
[ -n "$keep" ] || rm -rf "$out"
exit 0
