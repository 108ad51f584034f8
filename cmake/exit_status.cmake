# The exit statuses are written once, in data/exit-status.txt: a status a
# line ("STATUS  MEANING"), a longer meaning going on in lines that start with
# spaces. --help and the manual page are made from that list here, and the
# README shows the same lines (a test holds it to them).
set(MARLOVEX_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(exit_status_list ${CMAKE_CURRENT_SOURCE_DIR}/data/exit-status.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${exit_status_list})
file(STRINGS ${exit_status_list} exit_status_lines)
set(MARLOVEX_EXIT_STATUS_HELP "")
set(MARLOVEX_EXIT_STATUS_ROFF "")
foreach(line IN LISTS exit_status_lines)
  if(line MATCHES "^([0-9]+( \\+ N)?)  +([^ ].*)$")
    string(APPEND MARLOVEX_EXIT_STATUS_ROFF "\n.TP\n.B ${CMAKE_MATCH_1}\n")
    set(meaning "${CMAKE_MATCH_3}")
  elseif(line MATCHES "^ +([^ ].*)$" AND NOT MARLOVEX_EXIT_STATUS_ROFF STREQUAL "")
    string(APPEND MARLOVEX_EXIT_STATUS_ROFF "\n")
    set(meaning "${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "data/exit-status.txt: '${line}' is neither 'STATUS  MEANING' "
                        "nor the meaning going on after spaces")
  endif()
  string(REPLACE "\\" "\\\\" help_line "${line}")
  string(REPLACE "\"" "\\\"" help_line "${help_line}")
  string(APPEND MARLOVEX_EXIT_STATUS_HELP "  ${help_line}\\n")
  # roff: a hyphen that is part of an option is a minus sign.
  string(REPLACE "-" "\\-" meaning "${meaning}")
  string(APPEND MARLOVEX_EXIT_STATUS_ROFF "${meaning}")
endforeach()
string(REGEX REPLACE "^\n" "" MARLOVEX_EXIT_STATUS_ROFF "${MARLOVEX_EXIT_STATUS_ROFF}")

file(CONFIGURE OUTPUT ${MARLOVEX_GENERATED_DIR}/app/exit_status.h @ONLY CONTENT
"#pragma once
// Made by CMake (cmake/exit_status.cmake) from data/exit-status.txt.
inline constexpr const char* kExitStatusHelp = \"@MARLOVEX_EXIT_STATUS_HELP@\";
")
include_directories(${MARLOVEX_GENERATED_DIR})
configure_file(data/marlovex.6.in ${CMAKE_CURRENT_BINARY_DIR}/marlovex.6 @ONLY)
