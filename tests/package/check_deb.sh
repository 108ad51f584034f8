#!/bin/sh
# Checks the Debian package as a player's machine would meet it, without
# touching this machine's own system: the package is unpacked with
# dpkg-deb -x into a scratch directory.
#   check_deb.sh marlovex_VERSION_ARCH.deb
# Fails on the first fault, saying what it is.
set -eu
[ $# -eq 1 ] || { echo "usage: check_deb.sh FILE.deb" >&2; exit 2; }
deb=$(realpath "$1")
here=$(realpath "$(dirname "$0")")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root

fail() {
    echo "check-deb: $(basename "$deb"): $*" >&2
    exit 1
}
field() {
    dpkg-deb -f "$deb" "$1"
}

# The control fields, and the name the file carries.
package=$(field Package)
version=$(field Version)
arch=$(field Architecture)
[ "$package" = marlovex ] || fail "Package is '$package'"
[ "$arch" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$arch'"
[ "$(basename "$deb")" = "marlovex_${version}_$arch.deb" ] || fail "the file's name does not match $version/$arch"
[ "$(field Section)" = games ] || fail "Section is not games"

dpkg-deb -x "$deb" "$root"
binary=$root/usr/games/marlovex

# Exactly these files, nothing else (no stray build products, nothing under
# /usr/local or /etc).
icon_sizes="16 22 24 32 48 64 128 256 512"
{
    echo usr/games/marlovex
    echo usr/share/applications/marlovex.desktop
    echo usr/share/doc/marlovex/changelog.gz
    echo usr/share/doc/marlovex/copyright
    echo usr/share/man/man6/marlovex.6.gz
    echo usr/share/metainfo/org.marlovex.marlovex.metainfo.xml
    for s in $icon_sizes; do echo "usr/share/icons/hicolor/${s}x$s/apps/marlovex.png"; done
} | LC_ALL=C sort >"$scratch/expected"
(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/found"
if ! cmp -s "$scratch/expected" "$scratch/found"; then
    diff "$scratch/expected" "$scratch/found" >&2 || true
    fail "the package's files differ from the expected list (- missing, + unexpected)"
fi

# Each file is what its name says.
[ -x "$binary" ] || fail "usr/games/marlovex is not executable"
head -c 4 "$binary" | od -An -c | grep -q 'E   L   F' || fail "usr/games/marlovex is not an ELF program"
for s in $icon_sizes; do
    png=$root/usr/share/icons/hicolor/${s}x$s/apps/marlovex.png
    # The PNG signature, then IHDR's width and height as 32-bit big-endian.
    [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the ${s}px icon is not a PNG"
    width=$(od -An -tu1 -j16 -N4 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    height=$(od -An -tu1 -j20 -N4 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    [ "$width" = "$s" ] && [ "$height" = "$s" ] || fail "the ${s}px icon is ${width}x$height"
done
gzip -t "$root/usr/share/doc/marlovex/changelog.gz" "$root/usr/share/man/man6/marlovex.6.gz" ||
    fail "a compressed file is damaged"
zcat "$root/usr/share/doc/marlovex/changelog.gz" | head -n 1 | grep -q "^marlovex ($version) " ||
    fail "the changelog's latest entry is not $version"
zcat "$root/usr/share/man/man6/marlovex.6.gz" | grep -q '^\.TH MARLOVEX 6' || fail "the manual page has no .TH MARLOVEX 6"
copyright=$root/usr/share/doc/marlovex/copyright
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
    fail "the copyright file is not machine-readable"
grep -q '^License: Expat' "$copyright" || fail "the copyright file does not name the code's licence"
grep -q 'console-data' "$copyright" && grep -q '^License: GPL-2' "$copyright" ||
    fail "the copyright file does not name the console fonts' licence"
grep -q '^Exec=marlovex' "$root/usr/share/applications/marlovex.desktop" || fail "the desktop entry does not start marlovex"
grep -q '^Icon=marlovex$' "$root/usr/share/applications/marlovex.desktop" || fail "the desktop entry does not name the icon"
desktop-file-validate "$root/usr/share/applications/marlovex.desktop" || fail "desktop-file-validate rejects the desktop entry"
for difficulty in easy normal hard expert; do
    grep -q "^Exec=marlovex --xdg-scores --difficulty $difficulty\$" "$root/usr/share/applications/marlovex.desktop" ||
        fail "the desktop entry has no action for the difficulty $difficulty"
done
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.marlovex.marlovex.metainfo.xml" >"$scratch/appstream.txt" 2>&1 ||
    { cat "$scratch/appstream.txt" >&2; fail "appstreamcli rejects the metainfo"; }
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.marlovex.marlovex.metainfo.xml" ||
    fail "the metainfo has no release $version"

# Depends comes from the binary's real libraries: every library it loads
# belongs to a package named in Depends, every package named (but
# console-data, whose fonts the game reads) owns one of them, and
# console-data is there.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | LC_ALL=C sort -u)
echo "$depends" | grep -qx console-data || fail "Depends lacks console-data"
readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' >"$scratch/needed"
[ -s "$scratch/needed" ] || fail "readelf found no libraries in the binary"
: >"$scratch/owners"
while read -r soname; do
    library=$(ldconfig -p | awk -v s="$soname" '$1 == s {print $NF; exit}')
    [ -n "$library" ] || fail "$soname is not on this system"
    # dpkg knows a file by the path its package ships it at, which with the
    # merged /usr may be the link's or the target's, with or without /usr.
    owner=""
    real=$(realpath "$library")
    for path in "$library" "$real" "${real#/usr}"; do
        owner=$(dpkg -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1)
        [ -n "$owner" ] && break
    done
    [ -n "$owner" ] || fail "no package owns $library"
    echo "$depends" | grep -qx "$owner" || fail "the binary loads $soname from $owner, which Depends does not name"
    echo "$owner" >>"$scratch/owners"
done <"$scratch/needed"
for p in $depends; do
    [ "$p" = console-data ] && continue
    grep -qx "$p" "$scratch/owners" || fail "Depends names $p, whose libraries the binary does not load"
done

# The unpacked program plays to the first fight.
"$here/../smoke/release_smoke.sh" "$binary" || fail "the unpacked program did not reach the play screen"

# apt accepts the package and its Depends (a simulation needs no root and
# changes nothing).
apt-get install --simulate --no-install-recommends "$deb" >"$scratch/apt.txt" 2>&1 ||
    { cat "$scratch/apt.txt" >&2; fail "apt-get install --simulate refuses the package"; }
grep -q "^Inst marlovex " "$scratch/apt.txt" ||
    { cat "$scratch/apt.txt" >&2; fail "apt-get install --simulate would not install marlovex"; }

# lintian: neither an error nor a warning; the finer tags are shown.
if ! lintian --fail-on error,warning --display-experimental --pedantic "$deb" >"$scratch/lintian.txt" 2>&1; then
    cat "$scratch/lintian.txt" >&2
    fail "lintian reports errors or warnings"
fi
grep -v 'running with root privileges' "$scratch/lintian.txt" >&2 || true
echo "check-deb: $(basename "$deb"): files, Depends, a run to the play screen, apt and lintian all good"
