# The zip a Windows player downloads (make windows builds it):
# build/windows/marlovex-VERSION-win64.zip.
add_custom_target(zip
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make-windows-zip.sh ${CMAKE_CURRENT_BINARY_DIR}
          ${PROJECT_VERSION} ${MARLOVEX_WINDOWS_PREFIX}/..
  VERBATIM)
add_dependencies(zip marlovex)

# The fonts beside the programs of the build tree too, where the tests and
# a game started from here look for them.
set(MARLOVEX_FONT_DIR ${CMAKE_CURRENT_BINARY_DIR}/consolefonts)
set(MARLOVEX_FONT_FILES)
foreach(font default8x16.psf.gz cp865-8x8.psf.gz iso01.f08.psf.gz)
  set(source /usr/share/consolefonts/${font})
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "no ${source}: install the package console-data")
  endif()
  add_custom_command(OUTPUT ${MARLOVEX_FONT_DIR}/${font}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${MARLOVEX_FONT_DIR}/${font}
    DEPENDS ${source} VERBATIM)
  list(APPEND MARLOVEX_FONT_FILES ${MARLOVEX_FONT_DIR}/${font})
endforeach()
add_custom_target(marlovex_fonts ALL DEPENDS ${MARLOVEX_FONT_FILES})

# The icon, drawn by the game's own code at build time (tools/icon.cpp, as
# on Linux) and run under Wine, and the version Explorer shows, as the
# program's resources.
add_executable(make_windows_icon tools/make_windows_icon.cpp tools/icon.cpp tools/icon_png.cpp)
target_include_directories(make_windows_icon PRIVATE tools)
target_link_libraries(make_windows_icon PRIVATE marlovex_lib)
set(MARLOVEX_ICO ${CMAKE_CURRENT_BINARY_DIR}/marlovex.ico)
if(NOT MARLOVEX_WINE)
  message(FATAL_ERROR "no wine: the icon is drawn under it (scripts/install-deps.sh windows)")
endif()
set(MARLOVEX_WINE_PREFIX "${CMAKE_CURRENT_BINARY_DIR}/wine" CACHE PATH
    "The Wine prefix the build and the tests run Windows programs in")
add_custom_command(OUTPUT ${MARLOVEX_ICO}
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/wine-prefix.sh ${MARLOVEX_WINE_PREFIX}
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${MARLOVEX_WINE_PREFIX} WINEDEBUG=-all
          ${MARLOVEX_WINE} $<TARGET_FILE:make_windows_icon> ${MARLOVEX_ICO}
  DEPENDS make_windows_icon
  COMMENT "Drawing the icon"
  VERBATIM)
configure_file(data/windows/marlovex.rc.in ${CMAKE_CURRENT_BINARY_DIR}/marlovex.rc @ONLY)
enable_language(RC)
target_sources(marlovex PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/marlovex.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/marlovex.rc PROPERTIES
  OBJECT_DEPENDS ${MARLOVEX_ICO})
