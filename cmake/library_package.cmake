# The libraries other projects use, and the package that carries them.
#
# kiv_package_library(kiv_<name> DESCRIPTION <text> [PKG_REQUIRES <module>...] [PKG_LIBS <flag>...])
#   Makes the library target kiv_<name> one of the package's libraries:
#   kiv::<name> in this tree (an ALIAS) and through find_package (exported),
#   include/ below the calling directory as its public include folder,
#   C++20 as a usage requirement, and with KIV_INSTALL its library file,
#   its public headers (include/kiv/...) and a pkg-config file kiv_<name>.pc
#   installed. PKG_REQUIRES names the pkg-config modules its users need as
#   well, PKG_LIBS the further link flags.
#
#   The libraries are static and position-independent, so that they link
#   into programs, PIEs and shared objects alike; docs/building.md says why
#   they are never shared libraries. The calling add_library names STATIC.
#
# kiv_install_package()
#   Installs the CMake package kiv_cli: the exported targets, the config and
#   version files, and the modules the config loads.

set(KIV_PACKAGE_EXPORT kiv_cli-targets)
set(KIV_PACKAGE_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/kiv_cli")

function(kiv_package_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "PKG_REQUIRES;PKG_LIBS")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_DESCRIPTION)
    message(FATAL_ERROR "kiv_package_library(${target}): expected DESCRIPTION <text> "
                        "[PKG_REQUIRES <module>...] [PKG_LIBS <flag>...]")
  endif()
  if(NOT target MATCHES "^kiv_([a-z_]+)$")
    message(FATAL_ERROR "kiv_package_library: the target '${target}' is not named kiv_<name>")
  endif()
  set(name "${CMAKE_MATCH_1}")

  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "STATIC_LIBRARY")
    message(FATAL_ERROR "kiv_package_library: '${target}' is a ${type}; the package's "
                        "libraries are static (add_library(${target} STATIC ...))")
  endif()
  add_library(kiv::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  # Position-independent, so that a shared object or a PIE can link the
  # library; CMAKE_POSITION_INDEPENDENT_CODE set to OFF leaves the compiler's
  # default. Without semantic interposition a call between the library's own
  # functions stays direct and inlinable, as in code that is not PIC: the
  # parse then costs the same instructions with -fPIC as without
  # (bench/RESULTS.md, "Position-independent libraries").
  if(NOT DEFINED CMAKE_POSITION_INDEPENDENT_CODE OR CMAKE_POSITION_INDEPENDENT_CODE)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${target} PRIVATE
      $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-fno-semantic-interposition>)
  endif()
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

  if(NOT KIV_INSTALL)
    return()
  endif()
  install(TARGETS ${target} EXPORT ${KIV_PACKAGE_EXPORT}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT kiv_development)
  # Only the public folder: the internal/ folders stay in the source tree.
  install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT kiv_development)

  # The .pc file finds the prefix from its own place, so an install with
  # `cmake --install --prefix` elsewhere stays usable.
  set(pkgconfig_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  file(RELATIVE_PATH to_prefix "/prefix/${pkgconfig_dir}" "/prefix")
  string(REGEX REPLACE "/$" "" to_prefix "${to_prefix}")
  set(pc_prefix "\${pcfiledir}/${to_prefix}")
  foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
      set(pc_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
      set(pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
  endforeach()
  list(JOIN arg_PKG_REQUIRES ", " pc_requires)
  list(TRANSFORM arg_PKG_LIBS PREPEND " ")
  string(CONCAT pc_libs ${arg_PKG_LIBS})
  set(pc_name "kiv_${name}")
  set(pc_description "${arg_DESCRIPTION}")
  set(pc_file "${PROJECT_BINARY_DIR}/pkgconfig/kiv_${name}.pc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/library.pc.in" "${pc_file}" @ONLY)
  install(FILES "${pc_file}" DESTINATION "${pkgconfig_dir}" COMPONENT kiv_development)
  set_property(GLOBAL APPEND PROPERTY KIV_PACKAGE_LIBRARIES ${name})
endfunction()

function(kiv_install_package)
  include(CMakePackageConfigHelpers)
  get_property(KIV_PACKAGE_LIBRARIES GLOBAL PROPERTY KIV_PACKAGE_LIBRARIES)
  install(EXPORT ${KIV_PACKAGE_EXPORT}
    NAMESPACE kiv::
    DESTINATION ${KIV_PACKAGE_CMAKE_DIR}
    COMPONENT kiv_development)
  configure_package_config_file(
    "${PROJECT_SOURCE_DIR}/cmake/kiv_cli-config.cmake.in"
    "${PROJECT_BINARY_DIR}/kiv_cli-config.cmake"
    INSTALL_DESTINATION ${KIV_PACKAGE_CMAKE_DIR}
    NO_SET_AND_CHECK_MACRO)
  write_basic_package_version_file(
    "${PROJECT_BINARY_DIR}/kiv_cli-config-version.cmake"
    COMPATIBILITY SameMajorVersion)
  install(FILES
    "${PROJECT_BINARY_DIR}/kiv_cli-config.cmake"
    "${PROJECT_BINARY_DIR}/kiv_cli-config-version.cmake"
    "${PROJECT_SOURCE_DIR}/cmake/kiv_source_root.cmake"
    "${PROJECT_SOURCE_DIR}/cmake/kiv_discover_cases.cmake"
    "${PROJECT_SOURCE_DIR}/cmake/kiv_discover_cases_add_tests.cmake"
    DESTINATION ${KIV_PACKAGE_CMAKE_DIR}
    COMPONENT kiv_development)
endfunction()
