# The browser build: the game, the platform and the shared renderers as they
# are, on the web host, compiled with Emscripten into build/web/ (index.html,
# marlovex.js, marlovex.wasm and marlovex.data). Emscripten's own SDL2, zlib
# and libpng would be downloaded while building, so none of them is used:
# the window's files and the PNG writer stay out, the console fonts are
# unpacked here and packed into the data file, and the command shell (a
# pseudo-terminal and libvterm) is replaced by the platform's line prompt.
set(MARLOVEX_WEB_DIR ${CMAKE_CURRENT_SOURCE_DIR}/src/host/web)

file(GLOB_RECURSE MARLOVEX_WEB_SOURCES CONFIGURE_DEPENDS src/*.cpp)
list(FILTER MARLOVEX_WEB_SOURCES EXCLUDE REGEX
     "/src/(app/main\\.cpp|host/sdl/sdl_(host|audio|display_x11|keymap|input|picture)\\.cpp|host/png\\.cpp|platform/shell_(process|process_posix|terminal)\\.cpp|.*_windows\\.cpp)$")

add_executable(marlovex ${MARLOVEX_WEB_SOURCES})
target_include_directories(marlovex PRIVATE src)
target_compile_definitions(marlovex PRIVATE MARLOVEX_VERSION="${PROJECT_VERSION}"
                                            MARLOVEX_NO_ZLIB=1 MARLOVEX_NO_SHELL_PROCESS=1)
# The game ends its runs and reports its errors with C++ exceptions.
target_compile_options(marlovex PRIVATE -fexceptions -include ${MARLOVEX_WEB_DIR}/web_compat.h)
set_target_properties(marlovex PROPERTIES SUFFIX ".js")

# The console fonts, unpacked from console-data's files.
set(MARLOVEX_FONT_DIR ${CMAKE_CURRENT_BINARY_DIR}/consolefonts)
set(MARLOVEX_FONTS default8x16.psf cp865-8x8.psf iso01.f08.psf)
set(MARLOVEX_FONT_FILES)
foreach(font IN LISTS MARLOVEX_FONTS)
  set(source /usr/share/consolefonts/${font}.gz)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "no ${source}: install the package console-data")
  endif()
  add_custom_command(OUTPUT ${MARLOVEX_FONT_DIR}/${font}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MARLOVEX_FONT_DIR}
    COMMAND sh -c "gzip -dc \"$0\" > \"$1\"" ${source} ${MARLOVEX_FONT_DIR}/${font}
    DEPENDS ${source}
    COMMENT "Unpacking the console font ${font}"
    VERBATIM)
  list(APPEND MARLOVEX_FONT_FILES ${MARLOVEX_FONT_DIR}/${font})
endforeach()
add_custom_target(marlovex_fonts DEPENDS ${MARLOVEX_FONT_FILES})
add_dependencies(marlovex marlovex_fonts)

target_link_options(marlovex PRIVATE
  -fexceptions
  # The game runs as one long call; the host yields to the page with
  # emscripten_sleep.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_IMPORTS=['web_sleep']
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sENVIRONMENT=web -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=callMain,FS
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  --pre-js ${MARLOVEX_WEB_DIR}/web_page.js
  --preload-file ${MARLOVEX_FONT_DIR}@/usr/share/consolefonts)
set_property(TARGET marlovex APPEND PROPERTY LINK_DEPENDS ${MARLOVEX_WEB_DIR}/web_page.js
                                                          ${MARLOVEX_FONT_FILES})

# The page itself.
add_custom_command(TARGET marlovex POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${MARLOVEX_WEB_DIR}/index.html ${CMAKE_CURRENT_BINARY_DIR}/index.html)
