# Runs Doxygen on DOCS_DIR/Doxyfile and sums up its warnings: the
# undocumented public classes are listed in DOCS_DIR/undocumented.txt, all
# warnings in DOCS_DIR/warnings.txt. Warnings do not fail the build.
# Run as: cmake -DDOXYGEN=<doxygen> -DDOCS_DIR=<dir> -P run_doxygen.cmake
if(NOT DOXYGEN)
  message(FATAL_ERROR "doxygen is not installed: make docs installs it (as root), or apt-get install doxygen")
endif()
file(REMOVE ${DOCS_DIR}/warnings.txt ${DOCS_DIR}/undocumented.txt)
execute_process(COMMAND ${DOXYGEN} ${DOCS_DIR}/Doxyfile RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "doxygen failed (${result})")
endif()

set(warnings)
if(EXISTS ${DOCS_DIR}/warnings.txt)
  file(STRINGS ${DOCS_DIR}/warnings.txt warnings REGEX "warning:")
endif()
list(LENGTH warnings warning_count)
set(classes ${warnings})
list(FILTER classes INCLUDE REGEX "warning: Compound .* is not documented")
list(TRANSFORM classes REPLACE ".*warning: Compound ([^ ]+) is not documented.*" "\\1")
list(REMOVE_DUPLICATES classes)
list(SORT classes)
list(LENGTH classes class_count)
list(JOIN classes "\n" class_text)
file(WRITE ${DOCS_DIR}/undocumented.txt "${class_text}\n")

message(STATUS "docs: ${DOCS_DIR}/html/index.html")
message(STATUS "docs: ${warning_count} warnings (${DOCS_DIR}/warnings.txt), "
               "${class_count} public classes undocumented (${DOCS_DIR}/undocumented.txt)")
if(class_count GREATER 0)
  list(SUBLIST classes 0 10 first)
  list(JOIN first ", " first)
  set(more "")
  if(class_count GREATER 10)
    set(more ", ...")
  endif()
  message(STATUS "docs: undocumented: ${first}${more}")
endif()
