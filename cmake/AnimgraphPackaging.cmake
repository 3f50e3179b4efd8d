# Installing animgraph for other projects: the library, its public headers as
# <animgraph/...>, the programs, a CMake package config, pkg-config files and
# a Debian package (make deb).
#
# Included right after the animgraph and animgraph-desktop targets exist. What depends on the
# target's final link line (the dependencies of the package config, the
# pkg-config file, the Debian package) is written at the end of the top-level
# CMakeLists.txt, so libraries linked further down are counted as well.

include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/AnimgraphDependencies.cmake)

# Debian keeps libraries under lib/<multiarch>, in /usr and /usr/local alike;
# GNUInstallDirs picks that only for the prefix /usr, and the Debian package
# is made from a build configured for any prefix.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CMAKE_INSTALL_LIBDIR)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)

set(ANIMGRAPH_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ANIMGRAPH_STAGED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include)
set(ANIMGRAPH_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
# The programs installed beside the library, when they are built.
set(ANIMGRAPH_INSTALLED_PROGRAMS animgraph-cli kinekey-demo)

if(NOT PROJECT_VERSION_PATCH)
  set(PROJECT_VERSION_PATCH 0)
endif()
configure_file(${ANIMGRAPH_CMAKE_DIR}/version.h.in ${ANIMGRAPH_STAGED_INCLUDE_DIR}/animgraph/version.h @ONLY)
target_include_directories(animgraph PUBLIC $<BUILD_INTERFACE:${ANIMGRAPH_STAGED_INCLUDE_DIR}>
                                            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# ---- shared library: SONAME and exported symbols ----
# Until 1.0 a minor release may break the interface, so the SONAME carries it.
set_target_properties(animgraph animgraph-desktop PROPERTIES
  VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
  SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
get_target_property(animgraph_type animgraph TYPE)
if(animgraph_type STREQUAL "SHARED_LIBRARY")
  # The whole interface lives in namespace animgraph; the version script
  # exports that and hides the rest (template instances of the standard
  # library and the like), without marking each class.
  foreach(library animgraph animgraph-desktop)
    target_link_options(${library} PRIVATE "-Wl,--version-script=${ANIMGRAPH_CMAKE_DIR}/animgraph.map")
    set_property(TARGET ${library} APPEND PROPERTY LINK_DEPENDS ${ANIMGRAPH_CMAKE_DIR}/animgraph.map)
  endforeach()
  # Installed programs find the library beside them unless it sits in a
  # directory the loader searches anyway.
  list(FIND CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" system_libdir)
  if(system_libdir EQUAL -1)
    file(RELATIVE_PATH bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    set(CMAKE_INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
  endif()
endif()

# ---- public headers ----
# Every header of the library folders is installed, except one that includes
# a dependency's header (SDL2, FreeType, ...): programs get no include path
# for those. ANIMGRAPH_PRIVATE_HEADERS may name more (paths from the root).
set(ANIMGRAPH_HEADER_DIRS ${ANIMGRAPH_LIBRARY_DIRS})
set(ANIMGRAPH_PUBLIC_HEADERS)
foreach(dir ${ANIMGRAPH_HEADER_DIRS})
  file(GLOB dir_headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  foreach(header ${dir_headers})
    if(header IN_LIST ANIMGRAPH_PRIVATE_HEADERS)
      continue()
    endif()
    file(STRINGS ${CMAKE_SOURCE_DIR}/${header} angle_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    set(uses_dependency OFF)
    foreach(line ${angle_includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>.*" "\\1" included "${line}")
      if(included MATCHES "${ANIMGRAPH_DEPENDENCY_INCLUDE_REGEX}")
        set(uses_dependency ON)
      endif()
    endforeach()
    if(uses_dependency)
      list(APPEND ANIMGRAPH_PRIVATE_HEADERS ${header})
    else()
      list(APPEND ANIMGRAPH_PUBLIC_HEADERS ${header})
    endif()
  endforeach()
endforeach()
list(SORT ANIMGRAPH_PUBLIC_HEADERS)

set(ANIMGRAPH_HEADER_LIST ${ANIMGRAPH_PACKAGE_DIR}/public_headers.cmake)
file(CONFIGURE OUTPUT ${ANIMGRAPH_HEADER_LIST} CONTENT
"set(ANIMGRAPH_HEADER_DIRS \"${ANIMGRAPH_HEADER_DIRS}\")
set(ANIMGRAPH_DESKTOP_DIRS \"${ANIMGRAPH_DESKTOP_DIRS}\")
set(ANIMGRAPH_PUBLIC_HEADERS \"${ANIMGRAPH_PUBLIC_HEADERS}\")
set(ANIMGRAPH_PRIVATE_HEADERS \"${ANIMGRAPH_PRIVATE_HEADERS}\")
")

set(staged_headers ${ANIMGRAPH_STAGED_INCLUDE_DIR}/animgraph/animgraph.h ${ANIMGRAPH_STAGED_INCLUDE_DIR}/animgraph/desktop.h)
set(source_headers)
foreach(header ${ANIMGRAPH_PUBLIC_HEADERS})
  list(APPEND staged_headers ${ANIMGRAPH_STAGED_INCLUDE_DIR}/animgraph/${header})
  list(APPEND source_headers ${CMAKE_SOURCE_DIR}/${header})
endforeach()
add_custom_command(
  OUTPUT ${ANIMGRAPH_PACKAGE_DIR}/headers.stamp
  BYPRODUCTS ${staged_headers}
  COMMAND ${CMAKE_COMMAND} -DHEADER_LIST=${ANIMGRAPH_HEADER_LIST} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DOUTPUT_DIR=${ANIMGRAPH_STAGED_INCLUDE_DIR} -P ${ANIMGRAPH_CMAKE_DIR}/stage_headers.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${ANIMGRAPH_PACKAGE_DIR}/headers.stamp
  DEPENDS ${source_headers} ${ANIMGRAPH_HEADER_LIST} ${ANIMGRAPH_CMAKE_DIR}/stage_headers.cmake
  COMMENT "Staging the public headers as <animgraph/...>"
  VERBATIM)
# Programs of this build that include <animgraph/...> as an installed user
# would (the examples) depend on this.
add_custom_target(animgraph_headers ALL DEPENDS ${ANIMGRAPH_PACKAGE_DIR}/headers.stamp)

# ---- what the installed libraries link ----
# For one library target, fills in the caller's scope: OUT_FIND_DEPENDENCIES
# (lines of the package config), OUT_PC_REQUIRES / OUT_PC_LIBS (pkg-config,
# for what a program must link) and OUT_DEB_DEPENDS. The core library, linked
# by the desktop one, is the pkg-config module animgraph of the same package.
function(animgraph_collect_dependencies library out)
  get_target_property(public_links ${library} INTERFACE_LINK_LIBRARIES)
  get_target_property(all_links ${library} LINK_LIBRARIES)
  get_target_property(type ${library} TYPE)
  if(NOT public_links)
    set(public_links)
  endif()
  # A static library lists its private links as $<LINK_ONLY:...> there.
  list(FILTER public_links EXCLUDE REGEX "^\\$<LINK_ONLY:")
  if(NOT all_links)
    set(all_links)
  endif()
  # A static library hands all it links on to the program; a shared one only
  # what its public headers need (the rest goes to pkg-config's .private
  # fields, for a static link of the program).
  set(private_links)
  foreach(item ${all_links})
    if(NOT item IN_LIST public_links)
      list(APPEND private_links ${item})
    endif()
  endforeach()

  set(find_lines)
  set(pc_requires)
  set(pc_requires_private)
  set(pc_libs)
  set(pc_libs_private)
  set(deb_depends)
  foreach(item ${public_links} ${private_links})
    if(item IN_LIST public_links OR type STREQUAL "STATIC_LIBRARY")
      set(passed_on ON)
      set(pc_req pc_requires)
      set(pc_lib pc_libs)
    else()
      set(passed_on OFF)
      set(pc_req pc_requires_private)
      set(pc_lib pc_libs_private)
    endif()
    if(item STREQUAL "animgraph")
      list(APPEND pc_requires animgraph)
      continue()
    endif()
    set(found OFF)
    foreach(entry ${ANIMGRAPH_KNOWN_DEPENDENCIES})
      string(REPLACE "|" ";" fields "${entry}")
      list(GET fields 0 target)
      if(item STREQUAL target)
        list(GET fields 1 package)
        list(GET fields 2 module)
        list(GET fields 3 debian)
        if(passed_on)
          list(APPEND find_lines "find_dependency(${package})")
          if(debian)
            list(APPEND deb_depends ${debian})
          endif()
        endif()
        if(module)
          list(APPEND ${pc_req} ${module})
        elseif(item STREQUAL "Threads::Threads")
          list(APPEND ${pc_lib} "-pthread")
        endif()
        set(found ON)
      endif()
    endforeach()
    if(found)
      continue()
    endif()
    if(item MATCHES "^\\$<")
      message(WARNING "${library} links ${item}; a generator expression is not carried into the installed package")
    elseif(item MATCHES "^PkgConfig::(.+)$")
      set(prefix ${CMAKE_MATCH_1})
      set(module ${${prefix}_MODULE_NAME})
      if(NOT module)
        message(WARNING "${library} links ${item}, whose pkg-config module is not known: the installed package will lack it")
        continue()
      endif()
      list(APPEND ${pc_req} ${module})
      if(NOT passed_on)
        continue()
      endif()
      list(APPEND find_lines "find_dependency(PkgConfig)"
                             "pkg_check_modules(${prefix} REQUIRED QUIET IMPORTED_TARGET ${module})")
      # The Debian package that holds the module's .pc file.
      execute_process(COMMAND pkg-config --variable=pcfiledir ${module}
                      OUTPUT_VARIABLE pcdir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      execute_process(COMMAND dpkg-query -S ${pcdir}/${module}.pc
                      OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(owner MATCHES "^([^:,]+)")
        list(APPEND deb_depends ${CMAKE_MATCH_1})
      endif()
    elseif(item MATCHES "::" OR TARGET ${item})
      message(WARNING "${library} links ${item}, which cmake/AnimgraphDependencies.cmake does not list: "
                      "the installed package will lack it")
    elseif(item MATCHES "^-")
      list(APPEND ${pc_lib} ${item})
    elseif(IS_ABSOLUTE ${item})
      list(APPEND ${pc_lib} ${item})
    else()
      list(APPEND ${pc_lib} "-l${item}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES find_lines)
  foreach(var pc_requires pc_requires_private pc_libs pc_libs_private deb_depends)
    list(REMOVE_DUPLICATES ${var})
  endforeach()
  list(JOIN find_lines "\n" find_text)
  list(JOIN pc_requires " " pc_requires)
  list(JOIN pc_requires_private " " pc_requires_private)
  list(JOIN pc_libs " " pc_libs)
  list(JOIN pc_libs_private " " pc_libs_private)
  list(JOIN deb_depends ", " deb_depends)
  set(${out}_FIND_DEPENDENCIES "${find_text}" PARENT_SCOPE)
  set(${out}_PC_REQUIRES "${pc_requires}" PARENT_SCOPE)
  set(${out}_PC_REQUIRES_PRIVATE "${pc_requires_private}" PARENT_SCOPE)
  set(${out}_PC_LIBS "${pc_libs}" PARENT_SCOPE)
  set(${out}_PC_LIBS_PRIVATE "${pc_libs_private}" PARENT_SCOPE)
  set(${out}_DEB_DEPENDS "${deb_depends}" PARENT_SCOPE)
endfunction()

# ---- install rules, package files, CPack ----
function(animgraph_finish_packaging)
  animgraph_collect_dependencies(animgraph ANIMGRAPH)
  animgraph_collect_dependencies(animgraph-desktop ANIMGRAPH_DESKTOP)
  # One Debian package holds both libraries.
  set(ANIMGRAPH_DEB_DEPENDS ${ANIMGRAPH_DEB_DEPENDS})
  if(ANIMGRAPH_DESKTOP_DEB_DEPENDS)
    string(REPLACE ", " ";" deb_depends "${ANIMGRAPH_DEB_DEPENDS}, ${ANIMGRAPH_DESKTOP_DEB_DEPENDS}")
    list(FILTER deb_depends EXCLUDE REGEX "^$")
    list(REMOVE_DUPLICATES deb_depends)
    list(JOIN deb_depends ", " ANIMGRAPH_DEB_DEPENDS)
  endif()
  # SDL2, FreeType, fontconfig and libX11 are loaded with dlopen, so
  # dpkg-shlibdeps sees no link to them: the packages that hold the files
  # they are loaded from are named here.
  foreach(name SDL2 FREETYPE FONTCONFIG X11)
    if(NOT ANIMGRAPH_${name}_LIBRARY OR NOT ANIMGRAPH_${name}_LIBDIR)
      continue()
    endif()
    execute_process(COMMAND dpkg-query -S ${ANIMGRAPH_${name}_LIBDIR}/${ANIMGRAPH_${name}_LIBRARY}
                    OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(owner MATCHES "^([^:,]+)")
      if(ANIMGRAPH_DEB_DEPENDS)
        string(APPEND ANIMGRAPH_DEB_DEPENDS ", ")
      endif()
      string(APPEND ANIMGRAPH_DEB_DEPENDS ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/animgraph)

  install(TARGETS animgraph EXPORT animgraphTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS animgraph-desktop EXPORT animgraphDesktopTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(program ${ANIMGRAPH_INSTALLED_PROGRAMS})
    if(TARGET ${program})
      install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
  endforeach()
  # The command's manual page and its bash completion, where man and bash-completion look.
  if(TARGET animgraph-cli)
    install(FILES ${CMAKE_SOURCE_DIR}/docs/animgraph.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_SOURCE_DIR}/cli/animgraph.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME animgraph)
  endif()

  install(FILES ${ANIMGRAPH_STAGED_INCLUDE_DIR}/animgraph/animgraph.h
                ${ANIMGRAPH_STAGED_INCLUDE_DIR}/animgraph/desktop.h
                ${ANIMGRAPH_STAGED_INCLUDE_DIR}/animgraph/version.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/animgraph)
  foreach(header ${ANIMGRAPH_PUBLIC_HEADERS})
    get_filename_component(dir ${header} DIRECTORY)
    install(FILES ${ANIMGRAPH_STAGED_INCLUDE_DIR}/animgraph/${header}
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/animgraph/${dir})
  endforeach()

  install(EXPORT animgraphTargets NAMESPACE animgraph:: DESTINATION ${config_dir})
  install(EXPORT animgraphDesktopTargets NAMESPACE animgraph:: DESTINATION ${config_dir})
  configure_package_config_file(${ANIMGRAPH_CMAKE_DIR}/animgraphConfig.cmake.in
                                ${ANIMGRAPH_PACKAGE_DIR}/animgraphConfig.cmake
                                INSTALL_DESTINATION ${config_dir})
  # 0.x: a new minor version may break what the old one promised.
  write_basic_package_version_file(${ANIMGRAPH_PACKAGE_DIR}/animgraphConfigVersion.cmake
                                   VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
  install(FILES ${ANIMGRAPH_PACKAGE_DIR}/animgraphConfig.cmake ${ANIMGRAPH_PACKAGE_DIR}/animgraphConfigVersion.cmake
          DESTINATION ${config_dir})

  # The pkg-config file names the prefix of the install it is part of, which
  # is known only when installing (cmake --install --prefix, CPack's /usr).
  set(ANIMGRAPH_PC_PREFIX "@ANIMGRAPH_PC_PREFIX@")
  configure_file(${ANIMGRAPH_CMAKE_DIR}/animgraph.pc.in ${ANIMGRAPH_PACKAGE_DIR}/animgraph.pc.in @ONLY)
  configure_file(${ANIMGRAPH_CMAKE_DIR}/animgraph-desktop.pc.in ${ANIMGRAPH_PACKAGE_DIR}/animgraph-desktop.pc.in @ONLY)
  # Each install writes its own copy, so installs to two prefixes at once
  # (the tests do) keep apart.
  foreach(module animgraph animgraph-desktop)
    install(CODE "set(ANIMGRAPH_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
string(MD5 pc_key \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
configure_file(\"${ANIMGRAPH_PACKAGE_DIR}/${module}.pc.in\" \"${ANIMGRAPH_PACKAGE_DIR}/installed-\${pc_key}/${module}.pc\" @ONLY)
file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\" TYPE FILE
     FILES \"${ANIMGRAPH_PACKAGE_DIR}/installed-\${pc_key}/${module}.pc\")")
  endforeach()

  # The license, as Debian's copyright file, and the examples to start from.
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
  string(REGEX REPLACE "\n+$" "" license "${license}")
  string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
  string(REGEX REPLACE "\n" "\n " license "${license}")
  file(WRITE ${ANIMGRAPH_PACKAGE_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: animgraph

Files: *
Copyright: 2026 the animgraph authors
License: Expat
 ${license}
")
  install(FILES ${ANIMGRAPH_PACKAGE_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  file(GLOB example_sources ${CMAKE_SOURCE_DIR}/examples/*.cpp ${CMAKE_SOURCE_DIR}/examples/CMakeLists.txt)
  install(FILES ${example_sources} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME animgraph)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
  set(CPACK_PACKAGE_VENDOR "the animgraph authors")
  set(CPACK_PACKAGE_CONTACT "the animgraph authors")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "C++17 library for animated GIF images, with the animgraph tool")
  set(CPACK_PACKAGE_DESCRIPTION
      "Reads, writes, renders and plays GIF87a and GIF89a animations. Holds the core library (libanimgraph) and the desktop library (libanimgraph-desktop: windows, controls, FreeType text, SDL2, the X11 clipboard), their headers, CMake and pkg-config files, the animgraph command and the Kinekey Demo.")
  set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # Installs into the package's tree by DESTDIR, so CMAKE_INSTALL_PREFIX is
  # /usr while installing, as the pkg-config file must say.
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
  # Run-time libraries of the programs (and of a shared library) come from
  # dpkg-shlibdeps; what linking the library needs is added here.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${ANIMGRAPH_DEB_DEPENDS}")
  set(CPACK_STRIP_FILES ON)
  include(CPack)
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL animgraph_finish_packaging)
