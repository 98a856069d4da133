# A listing that fails must stop the build (POST_BUILD) or ctest (PRE_TEST)
# with a message naming the program and showing its output; a program not
# built yet must show as a failing test, never as no tests.
#
#   cmake -D SOURCE_DIRECTORY=... -D BINARY_DIRECTORY=... -D KIV_CMAKE_DIRECTORY=...
#         -D GENERATOR=... -D CXX_COMPILER=... -P check_listing_failures.cmake

cmake_minimum_required(VERSION 3.25)

set(failures "")

# run(<name> <expected: succeeds|fails> <pattern>... COMMAND <command>...):
# runs the command and checks its status and that its output matches every
# pattern.
function(run name expected)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "COMMAND")
  execute_process(COMMAND ${arg_COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  set(problems "")
  if(expected STREQUAL "succeeds" AND NOT status EQUAL 0)
    string(APPEND problems "\n    failed with ${status}")
  elseif(expected STREQUAL "fails" AND status EQUAL 0)
    string(APPEND problems "\n    succeeded")
  endif()
  # CMake reflows long messages: compare with the line breaks as spaces.
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  foreach(pattern IN LISTS arg_UNPARSED_ARGUMENTS)
    if(NOT flat MATCHES "${pattern}")
      string(APPEND problems "\n    no match for: ${pattern}")
    endif()
  endforeach()
  if(problems)
    set(failures "${failures}\n  ${name}:${problems}\n    output:\n${out}" PARENT_SCOPE)
  endif()
endfunction()

set(build "${BINARY_DIRECTORY}")
run(configure succeeds
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIRECTORY}" -B "${build}" -G "${GENERATOR}"
          "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DKIV_CMAKE_DIRECTORY=${KIV_CMAKE_DIRECTORY}")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
run(build succeeds COMMAND "${CMAKE_COMMAND}" --build "${build}" --target slow_to_list prints_no_listing lists_twice)

set(intro "kiv_discover_cases: cannot list the cases of the test program")
run(POST_BUILD fails
  "${intro} 'fails_to_list': '[^']*/fails_to_list' --list --format json -Z unstable-options exited with status 3"
  "listing broke: no registry"
  COMMAND "${CMAKE_COMMAND}" --build "${build}" --target fails_to_list)
run(DISCOVERY_TIMEOUT fails
  "${intro} 'slow_to_list': .* did not finish within 1 seconds \\(the DISCOVERY_TIMEOUT\\)"
  COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}/slow_to_list")
run(not_a_listing fails
  "${intro} 'prints_no_listing': .* did not print a case listing \\(it printed no [{]\"type\": \"suite\", \"event\": \"discovery\"[}] line\\)"
  "parse_send: test"
  COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}/prints_no_listing")
# What comes before the listing is passed over, but a second listing (or a
# banner that is one) stops the discovery: no case of either is taken.
run(two_listings fails
  "${intro} 'lists_twice': .* did not print a case listing \\(line 4 is not the event expected there\\)"
  COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}/lists_twice")
run(not_built fails
  "never_built_NOT_BUILT"
  COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}/never_built")

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
