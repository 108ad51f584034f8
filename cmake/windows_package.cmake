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
