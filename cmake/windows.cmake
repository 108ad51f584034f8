# The Windows build (make windows): the game, the platform and the window's
# host as on Linux, with the files of the pieces where the systems differ
# taken in their _windows.cpp form, linked statically against the libraries
# scripts/windows-deps.sh built from Debian's sources into
# MARLOVEX_WINDOWS_PREFIX. marlovex.exe is a console program: started from a
# console it stays in it (its messages, --help, Ctrl+C), started from
# Explorer it gives up the console window Windows opened for it.
if(NOT MARLOVEX_WINDOWS_PREFIX)
  message(FATAL_ERROR "MARLOVEX_WINDOWS_PREFIX: the folder of scripts/windows-deps.sh's libraries")
endif()
set(prefix ${MARLOVEX_WINDOWS_PREFIX})

add_library(marlovex_windows_libraries INTERFACE)
target_include_directories(marlovex_windows_libraries INTERFACE ${prefix}/include)
target_link_libraries(marlovex_windows_libraries INTERFACE
  ${prefix}/lib/libSDL2.a ${prefix}/lib/libvterm.a ${prefix}/lib/libpng16.a ${prefix}/lib/libz.a
  # What SDL2 uses of Windows.
  user32 gdi32 winmm imm32 ole32 oleaut32 version uuid advapi32 setupapi shell32 dinput8)
target_compile_definitions(marlovex_windows_libraries INTERFACE
  # The program has a main of its own; SDL's would take it.
  SDL_MAIN_HANDLED
  # C99's printf (the state dump's numbers are the same bytes as on Linux).
  __USE_MINGW_ANSI_STDIO=1
  WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
# Nothing to ship beside the program: the C and C++ runtimes and the thread
# library go into it too.
target_link_options(marlovex_windows_libraries INTERFACE -static -static-libgcc -static-libstdc++
  # No time of linking in the program's header: the same sources give the
  # same program.
  -Wl,--no-insert-timestamp)

file(GLOB_RECURSE MARLOVEX_SOURCES CONFIGURE_DEPENDS src/*.cpp)
list(REMOVE_ITEM MARLOVEX_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/app/main.cpp)
list(FILTER MARLOVEX_SOURCES EXCLUDE REGEX "/src/host/web/")
list(FILTER MARLOVEX_SOURCES EXCLUDE REGEX "_(posix|x11)\\.cpp$")
add_library(marlovex_lib STATIC ${MARLOVEX_SOURCES})
target_include_directories(marlovex_lib PUBLIC src)
target_compile_definitions(marlovex_lib PUBLIC MARLOVEX_VERSION="${PROJECT_VERSION}")
target_link_libraries(marlovex_lib PUBLIC marlovex_windows_libraries)

add_executable(marlovex src/app/main.cpp)
target_link_libraries(marlovex PRIVATE marlovex_lib)

# The tests that drive POSIX itself, with no place on Windows.
set(MARLOVEX_POSIX_ONLY_TESTS
    "/tests/(window/|web/|package/|wine/|soak/|app/(main|score_place)_test|flow/hot_keys_test|platform/shell_test|host/(output_file|sdl_window)_test|scores/(score_file|high_scores|scenario)_test)")

include(cmake/windows_package.cmake)
if(MARLOVEX_TESTS)
  include(cmake/windows_tests.cmake)
endif()
