# make docs (the API reference with Doxygen) and the README's C++ examples,
# built and run by the test docs.readme_examples.

if(ANIMGRAPH_TESTS AND NOT GTest_FOUND)
  message(STATUS "GoogleTest not found: the tests are left out (make test installs it)")
endif()

# ---- API reference: build/docs/html/index.html ----
find_program(ANIMGRAPH_DOXYGEN doxygen)
set(ANIMGRAPH_DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
set(doc_inputs ${CMAKE_SOURCE_DIR}/docs/mainpage.md)
foreach(header ${ANIMGRAPH_PUBLIC_HEADERS})
  list(APPEND doc_inputs ${CMAKE_SOURCE_DIR}/${header})
endforeach()
list(JOIN doc_inputs " \\\n  " ANIMGRAPH_DOC_INPUTS)
configure_file(${CMAKE_SOURCE_DIR}/docs/Doxyfile.in ${ANIMGRAPH_DOCS_DIR}/Doxyfile @ONLY)
add_custom_target(docs
  COMMAND ${CMAKE_COMMAND} -DDOXYGEN=${ANIMGRAPH_DOXYGEN} -DDOCS_DIR=${ANIMGRAPH_DOCS_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/run_doxygen.cmake
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Building the API reference with Doxygen"
  VERBATIM)

# ---- the README's C++ examples ----
# Each ```cpp block of README.md is a whole program, built here as
# build/readme/readme_NAME (NAME from its first comment line) against the
# staged headers, as a program outside the tree includes them.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
set(readme_dir ${CMAKE_BINARY_DIR}/readme)
file(REMOVE_RECURSE ${readme_dir}/extracted)
file(MAKE_DIRECTORY ${readme_dir}/extracted)
execute_process(
  COMMAND awk -v out=${readme_dir}/extracted
          "/^```cpp$/ { n++; file = sprintf(\"%s/snippet_%02d.cpp\", out, n); printf \"\" > file; inside = 1; next }
           /^```$/ && inside { close(file); inside = 0; next }
           inside { print > file }"
          ${CMAKE_SOURCE_DIR}/README.md
  RESULT_VARIABLE awk_result)
if(NOT awk_result EQUAL 0)
  message(FATAL_ERROR "could not read the examples of README.md")
endif()
file(GLOB snippets ${readme_dir}/extracted/snippet_*.cpp)
set(ANIMGRAPH_README_PROGRAMS)
foreach(snippet ${snippets})
  get_filename_component(name ${snippet} NAME_WE)
  # "// gif_frames FILE.gif: ..." names the program gif_frames.
  file(STRINGS ${snippet} first_line LIMIT_COUNT 1)
  if(first_line MATCHES "^// ([a-z_]+)[ :]")
    set(name ${CMAKE_MATCH_1})
  endif()
  # Copied only when it changed, so an edit elsewhere in the README rebuilds nothing.
  configure_file(${snippet} ${readme_dir}/${name}.cpp COPYONLY)
  add_executable(readme_${name} EXCLUDE_FROM_ALL ${readme_dir}/${name}.cpp)
  set_target_properties(readme_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${readme_dir})
  target_link_libraries(readme_${name} PRIVATE animgraph::animgraph)
  if(TARGET animgraph::desktop)
    target_link_libraries(readme_${name} PRIVATE animgraph::desktop)
  endif()
  add_dependencies(readme_${name} animgraph_headers)
  list(APPEND ANIMGRAPH_README_PROGRAMS readme_${name})
endforeach()
# Programs of blocks the README no longer has go.
file(GLOB built_sources ${readme_dir}/*.cpp)
foreach(source ${built_sources})
  get_filename_component(name ${source} NAME_WE)
  if(NOT readme_${name} IN_LIST ANIMGRAPH_README_PROGRAMS)
    file(REMOVE ${source})
  endif()
endforeach()
add_custom_target(readme_examples DEPENDS ${ANIMGRAPH_README_PROGRAMS})

if(ANIMGRAPH_TESTS AND GTest_FOUND AND TARGET animgraph-cli)
  add_test(NAME docs.readme_examples
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/docs/readme_examples_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
                   "${ANIMGRAPH_README_PROGRAMS}")
  # It builds the programs, which takes a while on a busy machine.
  set_tests_properties(docs.readme_examples PROPERTIES TIMEOUT 600)
endif()
