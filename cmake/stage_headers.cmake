# Copies the public headers into the include tree they are installed as,
# OUTPUT_DIR/animgraph/<folder>/<name>.h, and writes the umbrella header
# animgraph/animgraph.h. Our sources include "gif/document.h" from the
# repository root; the copies include <animgraph/gif/document.h>, so a program
# needs only the one include directory that holds animgraph/.
# Run as: cmake -DHEADER_LIST=<file> -DSOURCE_DIR=<dir> -DOUTPUT_DIR=<dir> -P stage_headers.cmake
cmake_policy(VERSION 3.19)
include(${HEADER_LIST})

# Rewrites only what changed, so the programs built on the copies are not
# rebuilt for nothing.
function(write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

list(JOIN ANIMGRAPH_HEADER_DIRS "|" dirs)
list(JOIN ANIMGRAPH_DESKTOP_DIRS "|" desktop_dirs)
set(umbrella_includes "")
set(desktop_includes "")
foreach(header ${ANIMGRAPH_PUBLIC_HEADERS})
  file(READ "${SOURCE_DIR}/${header}" text)
  string(REGEX REPLACE "#([ \t]*)include([ \t]*)\"((${dirs})/[^\"]+)\""
         "#\\1include\\2<animgraph/\\3>" text "${text}")
  string(REGEX REPLACE "#([ \t]*)include([ \t]*)\"(animgraph/[^\"]+)\"" "#\\1include\\2<\\3>" text "${text}")
  write_if_changed("${OUTPUT_DIR}/animgraph/${header}" "${text}")
  get_filename_component(header_dir "${header}" DIRECTORY)
  if(desktop_dirs AND header_dir MATCHES "^(${desktop_dirs})$")
    string(APPEND desktop_includes "#include <animgraph/${header}>\n")
  else()
    string(APPEND umbrella_includes "#include <animgraph/${header}>\n")
  endif()
endforeach()

write_if_changed("${OUTPUT_DIR}/animgraph/animgraph.h"
"#pragma once

// Every public header of the animgraph library (the core; the desktop
// library's are in <animgraph/desktop.h>).
#include <animgraph/version.h>
${umbrella_includes}")

write_if_changed("${OUTPUT_DIR}/animgraph/desktop.h"
"#pragma once

// Every public header of the animgraph-desktop library, and the core's.
#include <animgraph/animgraph.h>
${desktop_includes}")
