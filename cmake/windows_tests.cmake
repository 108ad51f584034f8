# The unit and headless scenario tests built for Windows and run under Wine:
# every test file but those that drive POSIX itself (pseudo-terminals,
# fork and signals, the X server, the Linux package), whose Windows
# counterparts are in tests/windows/. GoogleTest is built from the sources
# Debian's libgtest-dev installs.
enable_testing()
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB_RECURSE MARLOVEX_TEST_SOURCES CONFIGURE_DEPENDS tests/*.cpp)
list(FILTER MARLOVEX_TEST_SOURCES EXCLUDE REGEX "${MARLOVEX_POSIX_ONLY_TESTS}")
add_executable(marlovex_tests ${MARLOVEX_TEST_SOURCES} fuzz/properties.cpp tools/icon.cpp
                              tools/icon_png.cpp src/host/web/web_keymap.cpp
                              src/host/web/web_input.cpp src/host/web/web_geometry.cpp)
target_include_directories(marlovex_tests PRIVATE fuzz tools)
target_link_libraries(marlovex_tests PRIVATE marlovex_lib gtest gmock gtest_main)
target_compile_definitions(marlovex_tests PRIVATE
  MARLOVEX_BINARY="$<TARGET_FILE:marlovex>"
  MARLOVEX_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  MARLOVEX_BUILD_DIR="${CMAKE_CURRENT_BINARY_DIR}")

# Two shards under Wine, side by side; Wine's first start (scripts/wine-
# prefix.sh) made the prefix. Wine keeps Windows' names in the Linux file
# system in the locale's encoding: a UTF-8 one holds every name.
set(MARLOVEX_TEST_SHARDS 2)
math(EXPR last_shard "${MARLOVEX_TEST_SHARDS} - 1")
foreach(shard RANGE ${last_shard})
  # The desktop menu's entry is checked with Linux's desktop-file-validate.
  add_test(NAME marlovex_tests_${shard} COMMAND marlovex_tests --gtest_brief=1
           --gtest_filter=-Difficulty.HelpManualAndDesktopMenuOfferEveryOne)
  set_tests_properties(marlovex_tests_${shard} PROPERTIES ENVIRONMENT
    "WINEPREFIX=${MARLOVEX_WINE_PREFIX};WINEDEBUG=-all;LC_ALL=C.UTF-8;SDL_AUDIODRIVER=dummy;GTEST_TOTAL_SHARDS=${MARLOVEX_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
endforeach()
