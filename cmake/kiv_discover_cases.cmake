# kiv_discover_cases(<target>
#                    [TEST_PREFIX <prefix>]
#                    [EXTRA_ARGS <arg>...]
#                    [WORKING_DIRECTORY <dir>]
#                    [PROPERTIES <name> <value>...]
#                    [DISCOVERY_TIMEOUT <seconds>]
#                    [DISCOVERY_MODE <POST_BUILD|PRE_TEST>]
#                    [SHARDS <n>|AUTO])
#
# Registers every case of <target>, a test program built on kiv::harness, as
# a CTest test of its own named <prefix><case>, which runs
#
#   <target> <extra args>... --exact -- <case>
#
# in WORKING_DIRECTORY (default: the current binary folder). The cases are
# read from the program's own listing (`--list --format json`), either right
# after the program is built (POST_BUILD, the default, or the value of the
# variable KIV_DISCOVER_CASES_DISCOVERY_MODE) or when ctest starts and the
# program is newer than the last listing (PRE_TEST, for programs that cannot
# run on the build machine at build time). Whatever the program prints
# before the listing (a banner of its main) is passed over. A listing that
# fails, takes longer than DISCOVERY_TIMEOUT seconds (default 5), is not a
# case listing or comes twice stops the build (or ctest) with a message
# naming the program and showing its output.
#
# Each test carries the case's kind (unit, integration, doc, other) and
# its tags as labels. A --filter-expr in EXTRA_ARGS narrows the listing
# as well, so that only the cases it selects are registered. An ignored case's test runs the program, which reports the case
# ignored with its reason, and CTest reports the test skipped
# (SKIP_REGULAR_EXPRESSION); a run that reports otherwise fails it. With
# --ignored or --include-ignored in EXTRA_ARGS the case runs as any other.
# PROPERTIES are set on every test as set_tests_properties() would set them;
# labels given there are kept beside the kind, and an ignored case's test
# keeps SKIP_REGULAR_EXPRESSION patterns given there beside its own.
#
# With SHARDS, <target> is registered as n tests instead, named
# <prefix><target>.shard_<i>_of_<n> (i from 0), each running
#
#   <target> <extra args>...
#
# with TEST_TOTAL_SHARDS=n and TEST_SHARD_INDEX=i, so that the harness runs
# that shard of the selection, on one thread (KIV_TEST_THREADS=1; a
# --test-threads in EXTRA_ARGS wins), and writes its JUnit report to
# XML_OUTPUT_FILE=<binary folder>/<target>_shards/shard_<i>_of_<n>.xml
# (<target>_shards_<k> for the k-th call on one target). ctest empties that
# folder when it reads the tests, so the reports there are those of its own
# run. SHARDS AUTO takes n when ctest reads the tests: ctest's -j or
# --parallel (from /proc/self/cmdline), else the variable
# CTEST_PARALLEL_LEVEL, else the number of logical processors, and never
# more than the program's cases. The labels are those given in PROPERTIES
# alone (a shard holds cases of every kind).

include_guard(GLOBAL)
cmake_policy(VERSION 3.25)
# The discovery step, and the quoting helper shared with it.
include("${CMAKE_CURRENT_LIST_DIR}/kiv_discover_cases_add_tests.cmake")

function(kiv_discover_cases target)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "TEST_PREFIX;WORKING_DIRECTORY;DISCOVERY_TIMEOUT;DISCOVERY_MODE;SHARDS" "EXTRA_ARGS;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kiv_discover_cases(${target}): unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET "${target}")
    message(FATAL_ERROR "kiv_discover_cases: '${target}' is not a target")
  endif()
  get_target_property(type "${target}" TYPE)
  if(NOT type STREQUAL "EXECUTABLE")
    message(FATAL_ERROR "kiv_discover_cases: '${target}' is not an executable (it is ${type})")
  endif()

  if(NOT DEFINED arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  if(NOT DEFINED arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 5)
  elseif(NOT arg_DISCOVERY_TIMEOUT MATCHES "^[0-9]+(\\.[0-9]+)?$" OR arg_DISCOVERY_TIMEOUT EQUAL 0)
    message(FATAL_ERROR "kiv_discover_cases(${target}): DISCOVERY_TIMEOUT must be a positive "
                        "number of seconds, not '${arg_DISCOVERY_TIMEOUT}'")
  endif()
  if(NOT DEFINED arg_DISCOVERY_MODE)
    if(DEFINED KIV_DISCOVER_CASES_DISCOVERY_MODE)
      set(arg_DISCOVERY_MODE "${KIV_DISCOVER_CASES_DISCOVERY_MODE}")
    else()
      set(arg_DISCOVERY_MODE POST_BUILD)
    endif()
  endif()
  if(NOT arg_DISCOVERY_MODE MATCHES "^(POST_BUILD|PRE_TEST)$")
    message(FATAL_ERROR "kiv_discover_cases(${target}): DISCOVERY_MODE must be POST_BUILD or "
                        "PRE_TEST, not '${arg_DISCOVERY_MODE}'")
  endif()
  if("SHARDS" IN_LIST arg_KEYWORDS_MISSING_VALUES)
    set(arg_SHARDS "")
  endif()
  if(DEFINED arg_SHARDS AND NOT arg_SHARDS MATCHES "^([1-9][0-9]*|AUTO)$")
    message(FATAL_ERROR "kiv_discover_cases(${target}): SHARDS must be a positive number or "
                        "AUTO, not '${arg_SHARDS}'")
  endif()
  list(LENGTH arg_PROPERTIES property_words)
  math(EXPR odd "${property_words} % 2")
  if(odd)
    message(FATAL_ERROR "kiv_discover_cases(${target}): PROPERTIES must be <name> <value> pairs")
  endif()

  # A program may be registered more than once (other arguments, another
  # prefix): each call gets its own files.
  get_property(calls TARGET "${target}" PROPERTY KIV_DISCOVER_CASES_CALLS)
  if(NOT calls)
    set(calls 0)
  endif()
  math(EXPR calls "${calls} + 1")
  set_property(TARGET "${target}" PROPERTY KIV_DISCOVER_CASES_CALLS ${calls})
  set(stem "${CMAKE_CURRENT_BINARY_DIR}/${target}[${calls}]")
  set(shard_reports "${CMAKE_CURRENT_BINARY_DIR}/${target}_shards")
  if(calls GREATER 1)
    string(APPEND shard_reports "_${calls}")
  endif()

  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    set(config_suffix "-$<CONFIG>")
  else()
    set(config_suffix "")
  endif()
  set(options_file "${stem}_case_options.cmake")
  set(program_file "${stem}_case_program${config_suffix}.cmake")
  set(tests_file "${stem}_cases${config_suffix}.cmake")
  set(include_file "${stem}_include.cmake")
  set(add_tests_script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/kiv_discover_cases_add_tests.cmake")

  # The caller's texts go into a file of their own, written without
  # generator-expression evaluation, so that they arrive exactly as given.
  _kiv_cmake_quote(q_target "${target}")
  _kiv_cmake_quote(q_prefix "${arg_TEST_PREFIX}")
  _kiv_cmake_quote(q_extra_args "${arg_EXTRA_ARGS}")
  _kiv_cmake_quote(q_properties "${arg_PROPERTIES}")
  _kiv_cmake_quote(q_working_directory "${arg_WORKING_DIRECTORY}")
  _kiv_cmake_quote(q_timeout "${arg_DISCOVERY_TIMEOUT}")
  _kiv_cmake_quote(q_shards "${arg_SHARDS}")
  _kiv_cmake_quote(q_shard_reports "${shard_reports}")
  string(CONCAT options
    "set(kiv_cases_target ${q_target})\n"
    "set(kiv_cases_test_prefix ${q_prefix})\n"
    "set(kiv_cases_extra_args ${q_extra_args})\n"
    "set(kiv_cases_properties ${q_properties})\n"
    "set(kiv_cases_working_directory ${q_working_directory})\n"
    "set(kiv_cases_discovery_timeout ${q_timeout})\n"
    "set(kiv_cases_shards ${q_shards})\n"
    "set(kiv_cases_shard_reports ${q_shard_reports})\n")
  _kiv_write_if_changed("${options_file}" "${options}")
  # A changed discovery step (a newer package) lists the cases again too.
  file(MD5 "${add_tests_script}" script_hash)
  string(MD5 options_hash "${options}${script_hash}")

  # Where the program and its listing are, for each configuration.
  file(GENERATE OUTPUT "${program_file}" CONTENT
    "set(kiv_cases_program [==[$<TARGET_FILE:${target}>]==])\nset(kiv_cases_tests_file [==[${tests_file}]==])\n")

  set(discovery_command
    "${CMAKE_COMMAND}"
    "-D" "KIV_CASES_OPTIONS_FILE=${options_file}"
    "-D" "KIV_CASES_PROGRAM_FILE=${program_file}"
    # Part of the command line so that changed options rerun the discovery.
    "-D" "KIV_CASES_OPTIONS_HASH=${options_hash}"
    "-P" "${add_tests_script}")

  if(multi_config)
    # ctest -C <config> chooses the configuration.
    _kiv_cmake_quote(q_program_file "${stem}_case_program-")
    string(REGEX REPLACE "\"$" "\${CTEST_CONFIGURATION_TYPE}.cmake\"" q_program_file
           "${q_program_file}")
  else()
    _kiv_cmake_quote(q_program_file "${program_file}")
  endif()
  _kiv_cmake_quote(q_options_file "${options_file}")
  _kiv_cmake_quote(q_script "${add_tests_script}")
  _kiv_cmake_quote(q_not_built "${target}_NOT_BUILT")
  if(arg_DISCOVERY_MODE STREQUAL "POST_BUILD")
    add_custom_command(TARGET "${target}" POST_BUILD
      COMMAND ${discovery_command}
      BYPRODUCTS "${tests_file}"
      VERBATIM)
    set(refresh "")
  else()
    string(CONCAT refresh
      "  if(NOT EXISTS \"\${kiv_cases_tests_file}\"\n"
      "     OR \"\${kiv_cases_program}\" IS_NEWER_THAN \"\${kiv_cases_tests_file}\"\n"
      "     OR ${q_options_file} IS_NEWER_THAN \"\${kiv_cases_tests_file}\"\n"
      "     OR ${q_script} IS_NEWER_THAN \"\${kiv_cases_tests_file}\")\n"
      "    set(KIV_CASES_OPTIONS_FILE ${q_options_file})\n"
      "    set(KIV_CASES_PROGRAM_FILE ${q_program_file})\n"
      "    include(${q_script})\n"
      "  endif()\n")
  endif()
  # Read by ctest: a program not built yet (or not for the configuration
  # asked for) becomes one failing test rather than no tests at all.
  string(CONCAT include
    "# The cases of ${target}, registered by kiv_discover_cases (${arg_DISCOVERY_MODE}).\n"
    "set(kiv_cases_program \"\")\n"
    "include(${q_program_file} OPTIONAL)\n"
    "if(kiv_cases_program AND EXISTS \"\${kiv_cases_program}\")\n"
    "${refresh}"
    "  if(EXISTS \"\${kiv_cases_tests_file}\")\n"
    "    include(\"\${kiv_cases_tests_file}\")\n"
    "  else()\n"
    "    add_test(${q_not_built} ${q_not_built})\n"
    "  endif()\n"
    "else()\n"
    "  add_test(${q_not_built} ${q_not_built})\n"
    "endif()\n")
  _kiv_write_if_changed("${include_file}" "${include}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Rewriting an unchanged file would make every PRE_TEST listing look stale.
function(_kiv_write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()
