#!/bin/sh
# The cases about files and permissions, run again as a user without
# privileges when the tests run as root (as they do in CI): root may write
# any directory and read any file, so a test that only holds for root passes
# there and fails for every developer.
#   run.sh TEST_PROGRAM PROGRAM SOURCE_DIR BUILD_DIR
# The build and the files the cases read are copied where that user can
# read them; it gets its own home and temporary directory. Exits 77 (a
# skipped test to ctest) when not run as root: the tests ran as an ordinary
# user already.
set -eu

# The cases, as gtest filter patterns, one a line. A new test of files or
# permissions joins by a line here.
CASES='
OutputFileTest.*
Difficulty.*
WavFile.*
Options.*
Program.*
Main/BadCommands.*
Main/ConfigRuns.*
ConfigFile.*
ConfigHome.*
ScorePlace.*
ProgramRuns.*
ScoreRecords.*
ScorePoints.*
ScoreFileAt.*
ScoreFileOnDisk.*
ScoreFileErrors.*
Users/ScoreFilePermissions.*
Records/DamagedScoreFile.*
Fixtures/ScoreFileReading.*
Files/FailingScoreFile.*
HighScoreScreen.*
'
# Files of the source and build trees the cases read.
SOURCE_FILES='README.md data tests/scores/fixtures'
BUILD_FILES='marlovex.6'

fail() {
    echo "unprivileged: $*" >&2
    exit 1
}

[ $# -eq 4 ] || fail "usage: run.sh TEST_PROGRAM PROGRAM SOURCE_DIR BUILD_DIR"
tests=$1 program=$2 source=$3 build=$4
if [ "$(id -u)" -ne 0 ]; then
    echo "unprivileged: running as $(id -un), not root: the tests ran unprivileged already"
    exit 77
fi
for tool in setpriv mktemp; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (Debian: util-linux, coreutils)"
done
user=nobody
uid=$(id -u "$user") || fail "there is no user $user"
gid=$(id -g "$user")

# Under /tmp, whatever TMPDIR root has: the user must reach it.
top=$(mktemp -d /tmp/marlovex-unprivileged.XXXXXX)
trap 'rm -rf "$top"' EXIT
chmod 0755 "$top"
mkdir -p "$top/build" "$top/source" "$top/home" "$top/tmp"
cp "$tests" "$top/build/marlovex_tests"
cp "$program" "$top/build/marlovex"
for f in $BUILD_FILES; do
    [ -e "$build/$f" ] && cp -R "$build/$f" "$top/build/"
done
for f in $SOURCE_FILES; do
    mkdir -p "$top/source/$(dirname "$f")"
    cp -R "$source/$f" "$top/source/$f"
done
chmod -R go+rX,go-w "$top/build" "$top/source"
chown "$uid:$gid" "$top/home" "$top/tmp"
chmod 0700 "$top/home" "$top/tmp"

filter=$(echo "$CASES" | sed '/^$/d' | paste -sd: -)
echo "unprivileged: the file and permission cases as $user ($uid:$gid)"
cd "$top/tmp"
env HOME="$top/home" TMPDIR="$top/tmp" USER="$user" LOGNAME="$user" \
    XDG_CONFIG_HOME="$top/home/.config" XDG_DATA_HOME="$top/home/.local/share" \
    MARLOVEX_BINARY="$top/build/marlovex" MARLOVEX_SOURCE_DIR="$top/source" \
    MARLOVEX_BUILD_DIR="$top/build" \
    setpriv --reuid="$uid" --regid="$gid" --clear-groups \
    "$top/build/marlovex_tests" --gtest_brief=1 --gtest_filter="$filter"
