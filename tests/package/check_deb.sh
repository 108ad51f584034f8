#!/bin/sh
# Checks the Debian package as a player's machine would meet it, without
# touching this machine's own system: the package is unpacked with
# dpkg-deb -x into a scratch directory.
#   check_deb.sh marlovex_VERSION_ARCH.deb [ARCH]
# ARCH is the architecture the package is built for, when it is not this
# machine's (a cross-built arm64 package): its program then runs under
# qemu-user, and apt resolves it against an empty root of that architecture.
# Fails on the first fault, saying what it is.
set -eu
[ $# -eq 1 ] || [ $# -eq 2 ] || { echo "usage: check_deb.sh FILE.deb [ARCH]" >&2; exit 2; }
deb=$(realpath "$1")
hostArch=$(dpkg --print-architecture)
expectedArch=${2:-$hostArch}
here=$(realpath "$(dirname "$0")")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root

fail() {
    echo "check-deb: $(basename "$deb"): $*" >&2
    exit 1
}
# Every tool by name, so that a missing one is named as missing and not
# taken for a fault of the package.
for tool in dpkg dpkg-deb apt-get readelf ldd od gzip zcat desktop-file-validate appstreamcli lintian; do
    command -v "$tool" >/dev/null 2>&1 ||
        fail "the tool $tool is missing: scripts/install-deps.sh test installs it"
done
field() {
    dpkg-deb -f "$deb" "$1"
}

# The control fields, and the name the file carries.
package=$(field Package)
version=$(field Version)
arch=$(field Architecture)
[ "$package" = marlovex ] || fail "Package is '$package'"
[ "$arch" = "$expectedArch" ] || fail "Architecture is '$arch', not $expectedArch"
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
    echo usr/share/lintian/overrides/marlovex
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
case "$arch" in
    amd64) machine="x86-64" ;;
    arm64) machine="ARM aarch64" ;;
    *) fail "no check of the machine code for the architecture $arch" ;;
esac
file -b "$binary" | grep -q "^ELF 64-bit LSB .*, $machine," ||
    fail "usr/games/marlovex is not a program for $arch: $(file -b "$binary")"
# A foreign architecture's program runs under qemu-user, with that
# architecture's loader and libraries from its multiarch packages; this
# machine's runs as it is.
emulator=""
if [ "$arch" != "$hostArch" ]; then
    emulator="qemu-$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_CPU 2>/dev/null)"
fi
multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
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
# Where the dynamic loader itself finds each library (ldconfig is root's
# tool, not on every user's PATH); ldd cannot read another architecture's
# program, whose libraries are looked for in that architecture's folders.
if [ "$arch" = "$hostArch" ]; then
    ldd "$binary" >"$scratch/ldd" 2>&1 || { cat "$scratch/ldd" >&2; fail "ldd cannot read the binary"; }
fi
: >"$scratch/owners"
while read -r soname; do
    if [ "$arch" = "$hostArch" ]; then
        library=$(awk -v s="$soname" '$1 == s && $2 == "=>" {print $3; exit}' "$scratch/ldd")
        case "$library" in
        /*) ;;
        *) fail "the dynamic loader does not find $soname (ldd: $(grep -F "$soname" "$scratch/ldd"))" ;;
        esac
    else
        # Where the loader of that architecture finds it (the architecture's
        # multiarch folders, with the merged /usr through either name).
        library=""
        for dir in "/lib/$multiarch" "/usr/lib/$multiarch"; do
            [ -e "$dir/$soname" ] && { library=$dir/$soname; break; }
        done
        [ -n "$library" ] || fail "$soname is not on this system for $arch"
    fi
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

# Built as Debian builds a program: position-independent, its relocations
# read-only and bound at start, fortified calls, the stack protector, and
# stripped of symbols and of the compiler's .comment.
readelf -hW "$binary" | grep -q 'Type: *DYN' || fail "the program is not position-independent"
readelf -lW "$binary" | grep -q GNU_RELRO || fail "the program has no read-only relocations (relro)"
readelf -dW "$binary" | grep -q 'FLAGS.*BIND_NOW' || fail "the program is not bound at start (bindnow)"
readelf -W --dyn-syms "$binary" >"$scratch/symbols"
grep -qE '__[a-z0-9]+_chk@' "$scratch/symbols" || fail "the program calls no fortified functions"
grep -q '__stack_chk_fail' "$scratch/symbols" || fail "the program has no stack protector"
readelf -SW "$binary" | grep -qE '\.(symtab|comment) ' && fail "the program is not stripped (.symtab or .comment)"

# The unpacked program plays to the first fight.
MARLOVEX_EMULATOR=$emulator "$here/../smoke/release_smoke.sh" "$binary" ||
    fail "the unpacked program did not reach the play screen"

# apt accepts the package and its Depends (a simulation needs no root and
# changes nothing): on this machine for its own architecture; for another,
# against an empty root of that architecture, as a fresh machine of it
# would take it (here arch-all packages such as console-data count as this
# machine's, and would not do for a foreign package).
set --
if [ "$arch" != "$hostArch" ]; then
    mkdir -p "$scratch/apt/cache/archives/partial"
    : >"$scratch/apt/status"
    set -- -o APT::Architecture="$arch" -o APT::Architectures="$arch" \
        -o Dir::State::status="$scratch/apt/status" -o Dir::Cache="$scratch/apt/cache"
fi
apt-get install --simulate --no-install-recommends "$@" "$deb" >"$scratch/apt.txt" 2>&1 ||
    { cat "$scratch/apt.txt" >&2; fail "apt-get install --simulate refuses the package"; }
grep -q "^Inst marlovex " "$scratch/apt.txt" ||
    { cat "$scratch/apt.txt" >&2; fail "apt-get install --simulate would not install marlovex"; }

# lintian: no tag at all from the level of information up, pedantic and
# experimental ones shown too (a tag kept on purpose is overridden in the
# package, with its reason; an override no longer needed is a tag itself).
if ! lintian --fail-on error,warning,info --display-info --display-experimental --pedantic \
    "$deb" >"$scratch/lintian.txt" 2>&1; then
    cat "$scratch/lintian.txt" >&2
    fail "lintian reports tags"
fi
grep -v 'running with root privileges' "$scratch/lintian.txt" >&2 || true
echo "check-deb: $(basename "$deb"): files, Depends, hardening, a run to the play screen, apt and lintian all good"
