#!/bin/sh
# Builds the Windows zip from a configured and built CMake tree of the
# Windows build:
#   make-windows-zip.sh BUILD_DIR VERSION DEPS_DIR
# writes BUILD_DIR/marlovex-VERSION-win64.zip, one folder marlovex-VERSION:
# marlovex.exe (static: nothing else to install), the three console fonts the
# game reads, README.txt for Windows players, the game's licence, and in
# licenses/ the licence of every part of someone else's that is inside.
# The same tree gives the same zip, byte for byte.
set -eu
umask 022

die() {
    echo "make-windows-zip: $*" >&2
    exit 1
}

[ $# -eq 3 ] || die "usage: make-windows-zip.sh BUILD_DIR VERSION DEPS_DIR"
build=$(realpath "$1")
version=$2
deps=$(realpath "$3")
source=$(realpath "$(dirname "$0")/..")
strip=x86_64-w64-mingw32-strip
for tool in zip "$strip" dpkg-query; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing: run scripts/install-deps.sh windows"
done

name=marlovex-$version
work=$build/zip
stage=$work/$name
rm -rf "$work"
mkdir -p "$stage/consolefonts" "$stage/licenses" "$work/debs"

# A Debian package's copyright file: from the system's documentation, or
# from the package itself where the system keeps no documentation.
copyright() {
    package=$1
    if [ -f "/usr/share/doc/$package/copyright" ]; then
        cat "/usr/share/doc/$package/copyright"
        return
    fi
    (cd "$work/debs" && apt-get download -qq "$package" >/dev/null 2>&1) ||
        die "no copyright file of $package: cannot download the package"
    dpkg-deb --fsys-tarfile "$work/debs/${package}_"*.deb | tar -xO "./usr/share/doc/$package/copyright"
}

# Text for Notepad: CR LF.
crlf() { sed 's/\r$//; s/$/\r/'; }

"$strip" -o "$stage/marlovex.exe" "$build/marlovex.exe"
crlf < "$source/data/windows/README.txt" | sed "s/@VERSION@/$version/g" > "$stage/README.txt"
crlf < "$source/LICENSE" > "$stage/LICENSE.txt"

fonts_version=$(dpkg-query -W -f='${Version}' console-data 2>/dev/null) ||
    die "console-data is not installed: run scripts/install-deps.sh windows"
for font in default8x16.psf.gz cp865-8x8.psf.gz iso01.f08.psf.gz; do
    cp "/usr/share/consolefonts/$font" "$stage/consolefonts/"
done
crlf > "$stage/consolefonts/README.txt" <<TEXT
The console fonts MARLOVEX draws its text with, unchanged from Debian's
package console-data, version $fonts_version (on Debian, in
/usr/share/consolefonts). They are covered by the GNU General Public License,
version 2 (licenses/GPL-2.txt); their source is Debian's source package
console-data of the same version (apt-get source console-data=$fonts_version).
TEXT
copyright console-data | crlf > "$stage/licenses/console-data.txt"
crlf < /usr/share/common-licenses/GPL-2 > "$stage/licenses/GPL-2.txt"

# The libraries inside marlovex.exe, built from Debian's source packages,
# and the compiler's runtime.
for library in libsdl2 libpng1.6 zlib libvterm; do
    crlf < "$deps/sources/$library/src/debian/copyright" > "$stage/licenses/$library.txt"
done
copyright mingw-w64-x86-64-dev | crlf > "$stage/licenses/mingw-w64-runtime.txt"
copyright gcc-mingw-w64-x86-64-posix-runtime | crlf > "$stage/licenses/gcc-runtime.txt"

# Every file with the time of the program's build, in one order.
stamp=$(date -u -r "$build/marlovex.exe" +%Y%m%d%H%M.%S)
find "$stage" -exec touch -h -t "$stamp" {} +
rm -f "$build/$name-win64.zip"
(cd "$work" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -X -q -9 -@ "$build/$name-win64.zip")
echo "$build/$name-win64.zip"
