# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the compilers
# with POSIX threads, which C++'s std::thread and std::mutex need).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
# MARLOVEX_WINDOWS_PREFIX names the folder where scripts/windows-deps.sh put
# SDL2, libpng, zlib and libvterm built for Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MARLOVEX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MARLOVEX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MARLOVEX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${MARLOVEX_MINGW}-windres)
set(CMAKE_AR ${MARLOVEX_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MARLOVEX_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# The toolchain file is read again for every check CMake compiles; the
# prefix has to reach those too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MARLOVEX_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${MARLOVEX_MINGW})
if(MARLOVEX_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${MARLOVEX_WINDOWS_PREFIX})
  # pkg-config looks only at the Windows libraries, never at the build
  # machine's own.
  set(ENV{PKG_CONFIG_LIBDIR} ${MARLOVEX_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs it builds run here under Wine.
find_program(MARLOVEX_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(MARLOVEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MARLOVEX_WINE})
endif()
