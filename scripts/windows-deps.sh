#!/bin/sh
# Builds the libraries the Windows build links (SDL2, libpng, zlib and
# libvterm) with MinGW-w64 from Debian's own source packages:
#   windows-deps.sh [DIR]     (DIR defaults to build/windows-deps)
# The sources come through apt-get source with a sources list, lists and
# cache of our own under DIR (the system's apt configuration is only read,
# never changed), each at a pinned version whose .dsc must have the pinned
# checksum (dpkg-source then checks every tarball against the .dsc). They are
# built side by side into DIR/prefix, static libraries only, each library
# once: a second run finds its stamp and does nothing.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$here/build/windows-deps}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
prefix=$dir/prefix
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
toolchain=$here/cmake/mingw-w64-x86_64.cmake
host=x86_64-w64-mingw32
cc=$host-gcc-posix
ar=$host-gcc-ar-posix
common_flags="-O2 -ffp-contract=off"

# Each library: the source package, then the versions we build, newest first,
# with the SHA-256 of each version's .dsc. The first one the archive still
# has is taken (Debian keeps only the current versions of a release: after a
# point release the older one is gone, and a new line belongs here).
versions() {
  case $1 in
    zlib) echo "1:1.2.13.dfsg-1 3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8" ;;
    libpng1.6) echo "1.6.39-2+deb12u5 7b86211030a34deb6b0a2cd7e1d9db0fe92443fd30cab537fb89b1e7f7c9f188" ;;
    libsdl2) echo "2.26.5+dfsg-1 95b9a18130d98164e7856eca8ac1a2eb65d822ac4872ef8862ceed2cb1662136" ;;
    libvterm) echo "0.1.4-1 0e25ac00619061611e3d019592eca5561de1dbe09165353868a419e6138fcc3e" ;;
  esac
}
PACKAGES="zlib libpng1.6 libsdl2 libvterm"

say() { echo "windows-deps: $*" >&2; }
die() { say "$*"; exit 1; }

for tool in "$cc" "$host-g++-posix" cmake apt-get dpkg-source sha256sum; do
  command -v "$tool" >/dev/null 2>&1 || die "no $tool: run scripts/install-deps.sh windows"
done

# Everything is built once; the stamp names what was built, with which
# compiler, so that a new pin or a new compiler builds again.
compiler=$($cc -dumpfullversion 2>/dev/null || $cc -dumpversion)
stamp_of() { echo "$prefix/stamps/$1"; }
recipe() { sed -n "/^build_$(echo "$1" | tr -d .)()/,/^}/p" "$0"; echo "$common_flags"; }
wanted_stamp() { echo "$(versions "$1" | head -1) gcc-$compiler $(recipe "$1" | sha256sum | cut -c1-16)"; }
built() { [ -f "$(stamp_of "$1")" ] && [ "$(cat "$(stamp_of "$1")")" = "$(wanted_stamp "$1")" ]; }

todo=""
for p in $PACKAGES; do built "$p" || todo="$todo $p"; done
if [ -z "$todo" ]; then
  exit 0
fi

# --- fetching -------------------------------------------------------------
apt_dir=$dir/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" "$dir/sources"
: > "$apt_dir/status"
APT="-o Dir::Etc::SourceList=$apt_dir/sources.list -o Dir::Etc::SourceParts=$apt_dir/parts
 -o Dir::State::Lists=$apt_dir/lists -o Dir::Cache=$apt_dir/cache -o Dir::State::status=$apt_dir/status
 -o Debug::NoLocking=1 -o APT::Get::List-Cleanup=0"
# As root apt hands its downloads to the user _apt, who may not write here.
[ "$(id -u)" -eq 0 ] && APT="$APT -o APT::Sandbox::User=root"

# A deb-src line for every Debian archive apt already fetches binaries from.
if [ ! -s "$apt_dir/sources.list" ]; then
  apt-cache policy 2>/dev/null | awk '
    /^ *[0-9]+ (https?|file):/ && $3 ~ /\// { split($3, s, "/"); uri = $2; suite = s[1]; comp = s[2] }
    /release .*o=Debian,/ && uri != "" {
      print "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] " uri " " suite " " comp
      uri = "" }' | sort -u > "$apt_dir/sources.list.new"
  [ -s "$apt_dir/sources.list.new" ] || die "apt fetches from no Debian archive (apt-cache policy names none)"
  mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"
fi
# shellcheck disable=SC2086
if ! ls "$apt_dir/lists/"*Sources* >/dev/null 2>&1; then
  say "reading the source package lists"
  apt-get $APT -qq update >"$apt_dir/update.log" 2>&1 || { cat "$apt_dir/update.log" >&2; die "apt-get update failed"; }
fi

# Fetches and unpacks package $1 into $dir/sources/$1 and prints its folder.
fetch() {
  name=$1
  into=$dir/sources/$name
  versions "$name" | while read -r version sum; do
    upstream=${version#*:}
    dsc=$name\_$upstream.dsc
    if [ ! -f "$into/$dsc" ]; then
      rm -rf "$into.part" && mkdir -p "$into.part"
      # shellcheck disable=SC2086
      (cd "$into.part" && apt-get $APT -qq source --download-only "$name=$version") \
        >"$dir/sources/$name.log" 2>&1 || { say "$name $version: not in the archive"; continue; }
      rm -rf "$into" && mv "$into.part" "$into"
    fi
    actual=$(sha256sum "$into/$dsc" | cut -d' ' -f1)
    [ "$actual" = "$sum" ] || die "$dsc has SHA-256 $actual, not the pinned $sum"
    rm -rf "$into/src"
    dpkg-source --require-strong-checksums --no-copy -x "$into/$dsc" "$into/src" >"$dir/sources/$name.unpack.log" 2>&1 ||
      { cat "$dir/sources/$name.unpack.log" >&2; die "$dsc does not unpack (or a tarball fails its checksum)"; }
    echo "$into/src"
    return 0
  done
}

# --- building -------------------------------------------------------------
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$prefix/stamps"

build_zlib() {
  src=$1
  out=$dir/build/zlib && rm -rf "$out" && mkdir -p "$out"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
           inftrees trees uncompr zutil; do
    $cc $common_flags -I"$src" -c "$src/$f.c" -o "$out/$f.o" &
  done
  wait
  rm -f "$prefix/lib/libz.a"
  $ar rcs "$prefix/lib/libz.a" "$out"/*.o
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
  version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$src/zlib.h")
  cat > "$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
Name: zlib
Description: zlib compression library
Version: $version
Libs: -L\${prefix}/lib -lz
Cflags: -I\${prefix}/include
EOF
}

build_libpng16() {
  src=$1
  out=$dir/build/libpng && rm -rf "$out"
  cmake -S "$src" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DMARLOVEX_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$common_flags -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
  cmake --build "$out" -j "$jobs"
  cmake --install "$out"
}

# Only what the game's window uses: video with its renderers, audio, events,
# game controllers; no tests, no SDL2main (the program has a wmain of its
# own), no OpenGL ES, Vulkan, haptics, sensors or power.
build_libsdl2() {
  src=$1
  out=$dir/build/sdl2 && rm -rf "$out"
  cmake -S "$src" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DMARLOVEX_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$common_flags -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL2_DISABLE_SDL2MAIN=ON -DSDL2_DISABLE_UNINSTALL=ON -DSDL_CCACHE=OFF \
    -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
    -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_OFFSCREEN=OFF -DSDL_DISKAUDIO=OFF
  cmake --build "$out" -j "$jobs"
  cmake --install "$out"
}

build_libvterm() {
  src=$1
  out=$dir/build/vterm && rm -rf "$out" && mkdir -p "$out"
  for f in encoding keyboard mouse parser pen screen state unicode vterm; do
    $cc $common_flags -std=c99 -I"$src/include" -c "$src/src/$f.c" -o "$out/$f.o" &
  done
  wait
  rm -f "$prefix/lib/libvterm.a"
  $ar rcs "$prefix/lib/libvterm.a" "$out"/*.o
  cp "$src/include/vterm.h" "$src/include/vterm_keycodes.h" "$prefix/include/"
  cat > "$prefix/lib/pkgconfig/vterm.pc" <<EOF
prefix=$prefix
Name: vterm
Description: Abstract VT220/Xterm/ECMA-48 emulation library
Version: 0.1.4
Libs: -L\${prefix}/lib -lvterm
Cflags: -I\${prefix}/include
EOF
}

# Builds package $1 (its log in $dir/logs) and stamps it.
build() {
  name=$1
  log=$dir/logs/$name.log
  src=$(fetch "$name")
  [ -n "$src" ] || die "$name: none of the pinned versions is in the archive; pin the current one in $0"
  say "building $name ($(basename "$(dirname "$src")") $(versions "$name" | head -1 | cut -d' ' -f1))"
  if ! "build_$(echo "$name" | tr -d .)" "$src" >"$log" 2>&1; then
    tail -30 "$log" >&2
    die "building $name failed; the whole log is $log"
  fi
  wanted_stamp "$name" > "$(stamp_of "$name")"
}

mkdir -p "$dir/logs"
say "building for Windows into $prefix:$todo"
pids=""
# libpng needs zlib built first; the others go side by side.
(built zlib || build zlib; built libpng1.6 || build libpng1.6) &
pids="$pids $!"
for p in libsdl2 libvterm; do
  if ! built "$p"; then
    build "$p" &
    pids="$pids $!"
  fi
done
failed=0
for pid in $pids; do wait "$pid" || failed=1; done
[ "$failed" -eq 0 ] || die "a library did not build"
say "done"
