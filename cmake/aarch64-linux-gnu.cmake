# Cross-building for arm64 Debian on an amd64 Debian (make deb ARCH=arm64):
# Debian's cross compilers, arm64's own libraries installed beside this
# machine's (multiarch, scripts/install-deps.sh arm64), and qemu-user for
# what the build runs itself (the icon drawer) and for the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Libraries and CMake packages are looked for in arm64's multiarch folders
# (/usr/lib/aarch64-linux-gnu), never in this machine's.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# pkgconf's arm64 wrapper reads arm64's .pc files only.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config)
# qemu-user runs arm64's programs with arm64's own loader and C library, the
# multiarch libc6:arm64 beside this machine's, as an arm64 Debian does. Not
# with -L /usr/aarch64-linux-gnu: the cross compilers' copy of the loader
# there is older than the libc6:arm64 it then loads, and the two together
# hang a program's first fork.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
# The Debian architecture the package is built for.
set(MARLOVEX_DEB_ARCH arm64)
