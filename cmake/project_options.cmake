# kiv_warnings(target): the project's warning set, as errors when asked.
function(kiv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
  # g++ 12 reports false overlaps in inlined std::string concatenation at -O2
  # (-Wrestrict on "literal" + std::string&&), GCC bug 105329.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(KIV_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kiv_start_fast(target): executables whose start-up latency users feel are
# linked statically when KIV_STATIC_EXECUTABLES is on (and then marked
# KIV_LINKS_STATICALLY, which the harness's link options read).
function(kiv_start_fast target)
  if(KIV_STATIC_EXECUTABLES)
    set_property(TARGET ${target} PROPERTY KIV_LINKS_STATICALLY ON)
    target_link_options(${target} PRIVATE -static -Wl,--gc-sections)
  endif()
endfunction()
