# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staging tree of each
# component, after the install rules and before the packages are made: adds
# to the Debian packages what Debian asks beyond the install rules (see
# debian_package.cmake). Other generators get the tree as installed.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

find_program(KIV_GZIP gzip REQUIRED)

# The source package both come from, as their changelogs and control files
# name it.
set(source_package "${CPACK_DEBIAN_PACKAGE_SOURCE}")

foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER "${component}" upper)
  set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  set(root "${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}")
  if(NOT package OR NOT IS_DIRECTORY "${root}")
    message(FATAL_ERROR "packaging ${component}: no package name, or nothing installed in '${root}'")
  endif()

  # CPack strips the program; the notes and comments the compiler leaves in
  # it and in the static libraries' objects go as well, as Debian's own
  # packaging tools do.
  file(GLOB programs LIST_DIRECTORIES false "${root}/bin/*")
  file(GLOB_RECURSE archives LIST_DIRECTORIES false "${root}/lib/*.a")
  if(programs)
    execute_process(COMMAND "${CPACK_KIV_STRIP}" --remove-section=.comment --remove-section=.note
                            ${programs} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  if(archives)
    execute_process(COMMAND "${CPACK_KIV_STRIP}" --strip-debug --remove-section=.comment
                            --remove-section=.note --enable-deterministic-archives ${archives}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()

  # Manual pages gzipped at the highest level, without a name or time stamp.
  file(GLOB_RECURSE pages LIST_DIRECTORIES false "${root}/share/man/*")
  list(FILTER pages INCLUDE REGEX "/man[0-9][^/]*/[^/]+\\.[0-9][a-z]*$")
  if(pages)
    execute_process(COMMAND "${KIV_GZIP}" -9 --no-name --force ${pages} COMMAND_ERROR_IS_FATAL ANY)
  endif()

  # Debian's zsh reads the completions of packages from vendor-completions;
  # site-functions is for the local administrator's own.
  if(IS_DIRECTORY "${root}/share/zsh/site-functions")
    file(RENAME "${root}/share/zsh/site-functions" "${root}/share/zsh/vendor-completions")
  endif()

  # lintian's remaining tag, with its reason. kiv runs on every tool use of
  # its users (kiv hook-check), so its start-up is the latency they feel:
  # linked statically (KIV_STATIC_EXECUTABLES) it does no dynamic loading at
  # all; linked dynamically it binds lazily, resolving only the functions a
  # run calls (binding all at start, LD_BIND_NOW=1, adds about a tenth to
  # the millisecond a run of kiv hook-check takes).
  if(component STREQUAL "kiv_runtime")
    if(CPACK_KIV_STATIC_PROGRAM)
      set(reason "no dynamic loading at start-up: kiv runs on every tool use")
      set(tag "statically-linked-binary")
    else()
      set(reason "lazy binding keeps start-up short: kiv runs on every tool use")
      set(tag "hardening-no-bindnow")
    endif()
    file(WRITE "${root}/share/lintian/overrides/${package}"
         "# ${reason}\n${package}: ${tag} [usr/bin/kiv]\n")
  endif()

  set(doc "${root}/share/doc/${package}")
  file(MAKE_DIRECTORY "${doc}")

  if(CPACK_KIV_LICENSE_FILE)
    file(READ "${CPACK_KIV_LICENSE_FILE}" license)
    # Debian's copyright format: continuation lines start with a space, an
    # empty line is a lone '.'.
    string(STRIP "${license}" license)
    string(REPLACE "\n" "\n " license " ${license}")
    string(REGEX REPLACE "\n +\n" "\n .\n" license "${license}")
    string(REGEX REPLACE "\n +\n" "\n .\n" license "${license}")
  else()
    set(license " The sources state no license.")
  endif()
  file(WRITE "${doc}/copyright"
       "${package}: made from the kiv_cli sources, version ${CPACK_PACKAGE_VERSION}.\n"
       "\n"
       "${CPACK_KIV_COPYRIGHT}\n"
       "\n"
       "License:\n"
       "${license}\n")

  # The package is native: its version is the project's, and its changelog
  # has the one entry of that version.
  file(WRITE "${doc}/changelog"
       "${source_package} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n"
       "\n"
       "  * kiv_cli ${CPACK_PACKAGE_VERSION}.\n"
       "\n"
       " -- ${CPACK_PACKAGE_CONTACT}  ${CPACK_KIV_CHANGELOG_DATE}\n")
  execute_process(COMMAND "${KIV_GZIP}" -9 --no-name --force "${doc}/changelog"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
