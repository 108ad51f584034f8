#!/bin/sh
# Builds the Debian package from a configured and built CMake tree:
#   make-deb.sh BUILD_DIR VERSION [ARCH]
# writes BUILD_DIR/marlovex_VERSION_ARCH.deb. The tree is installed under
# /usr into a staging directory (never into the system); Depends is what
# dpkg-shlibdeps finds the binary needs, plus console-data for the fonts.
# ARCH is the Debian architecture of a cross-built tree (its libraries are
# arm64's multiarch ones, installed beside this machine's); without it the
# package is for this machine.
set -eu
umask 022

die() {
    echo "make-deb: $*" >&2
    exit 1
}

[ $# -eq 2 ] || [ $# -eq 3 ] || die "usage: make-deb.sh BUILD_DIR VERSION [ARCH]"
build=$(realpath "$1")
version=$2
# dpkg-shlibdeps takes the architecture from the environment: the libraries
# it looks at are then that architecture's, in its multiarch folders, read
# with its objdump.
if [ $# -eq 3 ]; then
    DEB_HOST_ARCH=$3
    export DEB_HOST_ARCH
fi
source=$(realpath "$(dirname "$0")/..")
for tool in dpkg-deb dpkg-shlibdeps dpkg-architecture gzip; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing: run scripts/install-deps.sh deb"
done
# The strip of the machine the package is for (DEB_HOST_ARCH in a cross
# build; dpkg-architecture derives the GNU type from it only when asked
# with -a).
strip=$(dpkg-architecture ${DEB_HOST_ARCH:+-a"$DEB_HOST_ARCH"} -qDEB_HOST_GNU_TYPE 2>/dev/null)-strip
command -v "$strip" >/dev/null 2>&1 || die "$strip is missing: install binutils for ${DEB_HOST_ARCH:-this machine}"

# The changelog's latest entry names the version and the maintainer; it must
# be this build's version, or the package would lie about what it holds.
changelog=$source/data/deb/changelog
logVersion=$(sed -n '1s/^marlovex (\([^)]*\)).*/\1/p' "$changelog")
[ "$logVersion" = "$version" ] ||
    die "data/deb/changelog's latest entry is '$logVersion' but the program is $version: add an entry"
grep -q "<release version=\"$version\"" "$source/data/org.marlovex.marlovex.metainfo.xml" ||
    die "data/org.marlovex.marlovex.metainfo.xml has no <release version=\"$version\">: add one"
maintainer=$(sed -n 's/^ -- \(.*>\)  .*/\1/p' "$changelog" | head -n 1)
[ -n "$maintainer" ] || die "data/deb/changelog has no maintainer line"
arch=${DEB_HOST_ARCH:-$(dpkg-architecture -qDEB_HOST_ARCH)}
dpkg-architecture -L | grep -qx "$arch" || die "dpkg knows no architecture '$arch'"

work=$build/deb
root=$work/root
rm -rf "$work"
mkdir -p "$root/DEBIAN" "$work/debian"
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
# Debian keeps the programs of games in /usr/games (on every user's PATH),
# not in /usr/bin where make install puts it.
mkdir -p "$root/usr/games"
mv "$root/usr/bin/marlovex" "$root/usr/games/marlovex"
rmdir "$root/usr/bin"
# Stripped as Debian strips a program: no symbols, and neither the
# compiler's .comment nor the .note section, which the program never reads.
"$strip" --remove-section=.comment --remove-section=.note "$root/usr/games/marlovex"

doc=$root/usr/share/doc/marlovex
mkdir -p "$doc"
cp "$source/data/deb/copyright" "$doc/copyright"
gzip -9n -c "$changelog" >"$doc/changelog.gz"
# The lintian tags kept on purpose, each with its reason.
mkdir -p "$root/usr/share/lintian/overrides"
cp "$source/data/deb/lintian-overrides" "$root/usr/share/lintian/overrides/marlovex"
for page in "$root"/usr/share/man/man*/*.[0-9]; do
    gzip -9n "$page"
done
chmod -R u+rwX,go+rX,go-w "$root"

# dpkg-shlibdeps reads debian/control from the current directory.
printf 'Source: marlovex\n\nPackage: marlovex\nArchitecture: any\n' >"$work/debian/control"
binaries=$(find "$root/usr" -type f -perm -u+x)
# shellcheck disable=SC2086
depends=$(cd "$work" && dpkg-shlibdeps -O $(printf -- '-e%s ' $binaries) |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || die "dpkg-shlibdeps found no libraries for the binary"

size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<CONTROL
Package: marlovex
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends, console-data
Section: games
Priority: optional
Description: arcade space combat from the DOS PC
 Your starship stands on the left of the screen, the enemy ship on the
 right. Move up and down through the starfield, fire phasers and photon
 torpedoes, move phaser power into the shields and hold the enemy with the
 containment beam. Destroying the enemy gives 1000 points and the next level,
 with a tougher enemy that may cloak itself.
 .
 The game plays as it played on a VGA PC with a PC speaker: the same
 screens, sounds, timing and high score table, in a sharp, correctly scaled
 window.
CONTROL
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

# Every file dated as the changelog's latest entry, so that the same tree
# gives the same package, byte for byte.
SOURCE_DATE_EPOCH=$(date -d "$(sed -n 's/^ -- .*>  //p' "$changelog" | head -n 1)" +%s)
export SOURCE_DATE_EPOCH
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

deb=$build/marlovex_${version}_$arch.deb
rm -f "$build"/marlovex_*.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "make-deb: $deb"
