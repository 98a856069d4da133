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
# linked statically when KIV_STATIC_EXECUTABLES is on. -u: the harness
# stands in for pthread_create and calls the C library's under the name
# that only the static library has, which nothing else brings into the link
# (a dynamic link must not ask for it).
function(kiv_start_fast target)
  if(KIV_STATIC_EXECUTABLES)
    target_link_options(${target} PRIVATE -static -Wl,--gc-sections -Wl,-u,__pthread_create_2_1)
  endif()
endfunction()
