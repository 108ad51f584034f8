# The browser build: the game, the platform and the shared renderers as they
# are, on the web host, compiled with Emscripten. The page alone (index.html,
# marlovex.js, marlovex.wasm, marlovex.data and the page's other files) is
# put in site/ of the build tree, the folder to publish; the build's own files
# stay outside it. Emscripten's own SDL2, zlib
# and libpng would be downloaded while building, so none of them is used:
# the window's files and the PNG writer stay out, the console fonts are
# unpacked here and packed into the data file, and the command shell (a
# pseudo-terminal and libvterm) is replaced by the platform's line prompt.
set(MARLOVEX_WEB_DIR ${CMAKE_CURRENT_SOURCE_DIR}/src/host/web)

file(GLOB_RECURSE MARLOVEX_WEB_SOURCES CONFIGURE_DEPENDS src/*.cpp)
list(FILTER MARLOVEX_WEB_SOURCES EXCLUDE REGEX
     "/src/(app/main\\.cpp|host/sdl/sdl_(host|audio|display_x11|keymap|input|picture)\\.cpp|host/png\\.cpp|platform/shell_(process|process_posix|terminal)\\.cpp|.*_windows\\.cpp)$")

list(FILTER MARLOVEX_WEB_SOURCES EXCLUDE REGEX "/src/host/web/web_main\\.cpp$")

# Everything but the page's main() in one library, which the page's program
# and the tool that draws the page's icons both link.
add_library(marlovex_web STATIC ${MARLOVEX_WEB_SOURCES})
target_include_directories(marlovex_web PUBLIC src)
target_compile_definitions(marlovex_web PUBLIC MARLOVEX_VERSION="${PROJECT_VERSION}"
                                               MARLOVEX_NO_ZLIB=1 MARLOVEX_NO_SHELL_PROCESS=1)
# The game ends its runs and reports its errors with C++ exceptions.
target_compile_options(marlovex_web PUBLIC -fexceptions -include ${MARLOVEX_WEB_DIR}/web_compat.h)
add_executable(marlovex ${MARLOVEX_WEB_DIR}/web_main.cpp)
target_link_libraries(marlovex PRIVATE marlovex_web)
set(MARLOVEX_SITE_DIR ${CMAKE_CURRENT_BINARY_DIR}/site)
set_target_properties(marlovex PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${MARLOVEX_SITE_DIR})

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
  # emscripten_sleep; the score table's lock waits for the browser's.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_IMPORTS=['web_sleep','web_take_scores']
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sENVIRONMENT=web -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=callMain,FS
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sFORCE_FILESYSTEM=1
  --pre-js ${MARLOVEX_WEB_DIR}/web_page.js
  # The page's other inputs and its offline copy, each on its own (SHELL:
  # keeps CMake from folding the repeated option into one).
  "SHELL:--pre-js ${MARLOVEX_WEB_DIR}/web_touch.js"
  "SHELL:--pre-js ${MARLOVEX_WEB_DIR}/web_gamepad.js"
  "SHELL:--pre-js ${MARLOVEX_WEB_DIR}/web_offline.js"
  --preload-file ${MARLOVEX_FONT_DIR}@/usr/share/consolefonts)
set_property(TARGET marlovex APPEND PROPERTY LINK_DEPENDS ${MARLOVEX_WEB_DIR}/web_page.js
                                                          ${MARLOVEX_WEB_DIR}/web_touch.js
                                                          ${MARLOVEX_WEB_DIR}/web_gamepad.js
                                                          ${MARLOVEX_WEB_DIR}/web_offline.js
                                                          ${MARLOVEX_FONT_FILES})

# The page's own files, copied from src/host/web/ into the site as they are:
# a file the page needs beside the program goes on this list.
set(MARLOVEX_SITE_FILES index.html manifest.webmanifest)
set(MARLOVEX_SITE_COPIES)
foreach(name IN LISTS MARLOVEX_SITE_FILES)
  add_custom_command(OUTPUT ${MARLOVEX_SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${MARLOVEX_WEB_DIR}/${name} ${MARLOVEX_SITE_DIR}/${name}
    DEPENDS ${MARLOVEX_WEB_DIR}/${name}
    VERBATIM)
  list(APPEND MARLOVEX_SITE_COPIES ${MARLOVEX_SITE_DIR}/${name})
endforeach()
add_custom_target(marlovex_site ALL DEPENDS ${MARLOVEX_SITE_COPIES})

# The page's icons: the program's own icon (tools/icon.cpp), drawn at build
# time by that code compiled for Node, which Emscripten runs its tools on.
set(MARLOVEX_WEB_ICON_SIZES 32 192 512)
add_executable(make_web_icons ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_web_icons.cpp
                              ${CMAKE_CURRENT_SOURCE_DIR}/tools/icon.cpp
                              ${CMAKE_CURRENT_SOURCE_DIR}/tools/icon_png_node.cpp)
target_link_libraries(make_web_icons PRIVATE marlovex_web)
# It writes to the real file system (NODERAWFS), and is compiled at once
# from its file: this Emscripten's way to load it in Node asks fetch, which a
# newer Node has and which takes no file names.
target_link_options(make_web_icons PRIVATE -fexceptions -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
                                           -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0 -sNODERAWFS=1)
set_target_properties(make_web_icons PROPERTIES SUFFIX ".js")
set(MARLOVEX_WEB_ICONS)
foreach(size IN LISTS MARLOVEX_WEB_ICON_SIZES)
  list(APPEND MARLOVEX_WEB_ICONS marlovex-${size}.png)
endforeach()
list(TRANSFORM MARLOVEX_WEB_ICONS PREPEND ${MARLOVEX_SITE_DIR}/ OUTPUT_VARIABLE icon_paths)
# Debian's Emscripten names Node with an option that newer Nodes refuse: the
# tool runs on Node itself.
find_program(MARLOVEX_NODE NAMES node nodejs REQUIRED)
add_custom_command(OUTPUT ${icon_paths}
  COMMAND ${MARLOVEX_NODE} $<TARGET_FILE:make_web_icons> ${MARLOVEX_SITE_DIR}
          ${MARLOVEX_WEB_ICON_SIZES}
  DEPENDS make_web_icons
  COMMENT "Drawing the page's icons"
  VERBATIM)

# The service worker that keeps the page for offline play, with the build's
# version in it: the version and a hash of every other file of the site, so
# that each new build is a new worker, which the browser installs in place of
# the old one.
set(MARLOVEX_OFFLINE_FILES ${MARLOVEX_SITE_FILES} marlovex.js marlovex.wasm marlovex.data
                           ${MARLOVEX_WEB_ICONS})
add_custom_command(OUTPUT ${MARLOVEX_SITE_DIR}/service_worker.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${MARLOVEX_SITE_DIR} "-DFILES=${MARLOVEX_OFFLINE_FILES}"
          -DVERSION=${PROJECT_VERSION} -DTEMPLATE=${MARLOVEX_WEB_DIR}/service_worker.js
          -DOUTPUT=${MARLOVEX_SITE_DIR}/service_worker.js -P ${MARLOVEX_WEB_DIR}/web_offline.cmake
  DEPENDS $<TARGET_FILE:marlovex> ${MARLOVEX_SITE_COPIES} ${icon_paths}
          ${MARLOVEX_WEB_DIR}/service_worker.js ${MARLOVEX_WEB_DIR}/web_offline.cmake
  COMMENT "Versioning the page's service worker"
  VERBATIM)
add_custom_target(marlovex_offline ALL DEPENDS ${MARLOVEX_SITE_DIR}/service_worker.js)
add_dependencies(marlovex_offline marlovex marlovex_site)
