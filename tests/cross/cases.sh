#!/bin/sh
# Writes the key scripts that every build of marlovex must play alike into
# DIR: the scenario scripts beside this file, and a whole game flown by the
# human test pilot at every difficulty (from the title to the closing
# screen, recorded as it played by the given build's pilot_record).
#   cases.sh DIR PILOT_RECORD
set -eu
[ $# -eq 2 ] || { echo "usage: cases.sh DIR PILOT_RECORD" >&2; exit 2; }
dir=$1
pilot=$2
here=$(realpath "$(dirname "$0")")
rm -rf "$dir"
mkdir -p "$dir"
cp "$here"/scripts/*.txt "$dir"/
for difficulty in $("$pilot" --difficulties); do
    "$pilot" --pilot human --seed 3 --difficulty "$difficulty" "$dir/pilot-$difficulty.txt" >/dev/null
done
ls "$dir"/pilot-*.txt >/dev/null
