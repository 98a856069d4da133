# The Debian packages, made by CPack from the install rules' two components:
#
#   kiv          (kiv_runtime)      the program, its bash, zsh and fish
#                                   completions and its manual pages
#   kiv-cli-dev  (kiv_development)  the static libraries, the public headers,
#                                   the CMake package and the pkg-config files
#
#   cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DCMAKE_INSTALL_PREFIX=/usr -DKIV_BUILD_TESTS=OFF -DKIV_BUILD_BENCHMARKS=OFF
#   cmake --build build/package
#   cpack --config build/package/CPackConfig.cmake -G DEB -B build/package/packages
#
# The packages install below /usr whatever CMAKE_INSTALL_PREFIX says; with
# /usr as the prefix, GNUInstallDirs puts the libraries in the multiarch
# folder (lib/<triplet>) as Debian does. Both versions are the project's.
#
# What Debian asks beyond the install rules is added while packaging, in the
# staging tree only (debian_package_files.cmake), so that `cmake --install`
# stays as it is: the manual pages gzipped, the zsh completion in the folder
# Debian's zsh reads, and each package's copyright file and changelog,
# written from the settings below and the project's version.
#
# Included only by the top-level project when it installs.

set(KIV_PACKAGE_MAINTAINER "kiv_cli maintainers <maintainers@kiv-cli.invalid>"
    CACHE STRING "The Maintainer of the Debian packages: a name and <address>")
string(TIMESTAMP _kiv_year "%Y" UTC)
set(KIV_PACKAGE_COPYRIGHT "Copyright ${_kiv_year} the kiv_cli authors"
    CACHE STRING "The copyright notice of the packages' copyright files: years and holder")
unset(_kiv_year)
set(_kiv_license_default "")
if(EXISTS "${PROJECT_SOURCE_DIR}/LICENSE")
  set(_kiv_license_default "${PROJECT_SOURCE_DIR}/LICENSE")
endif()
set(KIV_PACKAGE_LICENSE_FILE "${_kiv_license_default}"
    CACHE FILEPATH "The license text the packages' copyright files hold (empty: none stated)")
unset(_kiv_license_default)

# What a consumer of kiv-cli-dev builds against besides its own files: the
# C++ standard library's headers and libraries of the compiler the static
# libraries were built with, the package that holds that compiler's
# libstdc++.so (it brings the C library's development files and threads).
if(NOT DEFINED KIV_DEBIAN_DEV_DEPENDS)
  set(_kiv_dev_depends "")
  find_program(_kiv_dpkg_query dpkg-query)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
                  OUTPUT_VARIABLE _kiv_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _kiv_status)
  if(_kiv_dpkg_query AND _kiv_status EQUAL 0 AND IS_ABSOLUTE "${_kiv_libstdcxx}")
    # The link itself, not the shared library it names, is the -dev package's.
    cmake_path(NORMAL_PATH _kiv_libstdcxx)
    execute_process(COMMAND ${_kiv_dpkg_query} --search "${_kiv_libstdcxx}"
                    OUTPUT_VARIABLE _kiv_owner RESULT_VARIABLE _kiv_status ERROR_QUIET)
    if(_kiv_status EQUAL 0 AND _kiv_owner MATCHES "^([a-z0-9.+-]+)[:,]")
      set(_kiv_dev_depends "${CMAKE_MATCH_1}")
    endif()
  endif()
  if(NOT _kiv_dev_depends)
    message(STATUS "kiv-cli-dev: no Debian package holds ${CMAKE_CXX_COMPILER}'s "
                   "libstdc++.so; set KIV_DEBIAN_DEV_DEPENDS to what consumers need")
  endif()
  set(KIV_DEBIAN_DEV_DEPENDS "${_kiv_dev_depends}" CACHE STRING
      "The Depends of kiv-cli-dev: what a consumer builds against besides the package")
  unset(_kiv_dev_depends)
  unset(_kiv_dpkg_query CACHE)
  unset(_kiv_libstdcxx)
  unset(_kiv_owner)
  unset(_kiv_status)
endif()

set(CPACK_PACKAGE_NAME kiv_cli)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KIV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_KIV_STRIP "${CMAKE_STRIP}")
# Directories as Debian wants them, whatever the umask of the packaging user.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_COMPONENTS_ALL kiv_development)
if(KIV_BUILD_PROGRAM)
  list(PREPEND CPACK_COMPONENTS_ALL kiv_runtime)
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE kiv-cli)

set(CPACK_DEBIAN_KIV_RUNTIME_PACKAGE_NAME kiv)
set(CPACK_DEBIAN_KIV_RUNTIME_PACKAGE_SECTION devel)
# The shared libraries kiv links, found by dpkg-shlibdeps: none when it is
# linked statically (KIV_STATIC_EXECUTABLES).
set(CPACK_DEBIAN_KIV_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_KIV_RUNTIME_DESCRIPTION
    "front end of the kiv command line, its completions and manual pages
kiv prints what a kiv command line means: the record the parse yields, the
help, the version or the error, with kiv's exit statuses. The package holds
its bash, zsh and fish completions and a manual page for kiv and each of its
commands.")

set(CPACK_DEBIAN_KIV_DEVELOPMENT_PACKAGE_NAME kiv-cli-dev)
set(CPACK_DEBIAN_KIV_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_KIV_DEVELOPMENT_PACKAGE_DEPENDS "${KIV_DEBIAN_DEV_DEPENDS}")
set(CPACK_DEBIAN_KIV_DEVELOPMENT_PACKAGE_SUGGESTS "cmake (>= 3.25), pkgconf")
set(CPACK_DEBIAN_KIV_DEVELOPMENT_DESCRIPTION
    "kiv command line: the C++20 libraries, their headers and packages
The static libraries of the kiv command-line layer with their public headers
(kiv/...): kiv::argparse, a declarative argument parser; kiv::cli, the kiv
grammar and its records; kiv::harness, a unit-test runner with its own
command line; and kiv::text, the UTF-8 decoding and quoting the others share.
They come as the CMake package kiv_cli, which also offers kiv_discover_cases
to make each case of a harness program a CTest test, and as pkg-config files.")

# Read by debian_package_files.cmake while packaging.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/debian_package_files.cmake")
set(CPACK_KIV_COPYRIGHT "${KIV_PACKAGE_COPYRIGHT}")
set(CPACK_KIV_LICENSE_FILE "${KIV_PACKAGE_LICENSE_FILE}")
set(CPACK_KIV_STATIC_PROGRAM "${KIV_STATIC_EXECUTABLES}")
# The day of configuring, or SOURCE_DATE_EPOCH's, as for the manual pages.
string(TIMESTAMP CPACK_KIV_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

include(CPack)
