# The discovery step of kiv_discover_cases(): lists the cases of a harness
# test program and writes the CTest file that registers them. Runs as
# `cmake -P` after the build (POST_BUILD) or inside ctest (PRE_TEST), with
# KIV_CASES_OPTIONS_FILE and KIV_CASES_PROGRAM_FILE naming the files that
# kiv_discover_cases() wrote. Included without them, it only defines the
# helpers below.

# Runs under cmake -P and ctest as well as inside a project: the policies of
# the CMake version it is written for, in every one of them.
cmake_policy(VERSION 3.25)

# Sets <out> to <text> as one quoted CMake argument that reads back exactly
# as <text> (a list stays a list).
function(_kiv_cmake_quote out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "$" "\\$" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# Stops with <message> and the program's output, indented below it.
function(_kiv_discovery_failed message stdout stderr)
  set(shown "${stdout}${stderr}")
  string(REGEX REPLACE "\n+$" "" shown "${shown}")
  if(shown STREQUAL "")
    set(shown "(no output)")
  endif()
  string(REPLACE "\n" "\n    " shown "${shown}")
  message(FATAL_ERROR "${message}\n    ${shown}\n")
endfunction()

# Reads one field of a listing event (a JSON object); anything else is not
# a listing this function understands. Reports with the caller's
# `not_a_listing`, `line_number`, `stdout` and `stderr`.
function(_kiv_event_field out event field)
  string(JSON type ERROR_VARIABLE json_error TYPE "${event}")
  if(json_error OR NOT type STREQUAL "OBJECT")
    set(problem "line ${line_number} is not a JSON object")
  else()
    string(JSON value ERROR_VARIABLE json_error GET "${event}" "${field}")
    if(json_error)
      set(problem "line ${line_number} has no field '${field}'")
    endif()
  endif()
  if(DEFINED problem)
    _kiv_discovery_failed("${not_a_listing} (${problem}). Its output:" "${stdout}" "${stderr}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(_kiv_discover_cases_add_tests)
  include("${KIV_CASES_OPTIONS_FILE}")
  include("${KIV_CASES_PROGRAM_FILE}")

  # The JSON listing is behind the unstable switch: open it for the listing
  # alone, so that the tests ctest starts later do not inherit it.
  set(listing_args --list --format json -Z unstable-options)
  if(DEFINED ENV{KIV_TEST_UNSTABLE})
    set(saved_unstable "$ENV{KIV_TEST_UNSTABLE}")
  endif()
  set(ENV{KIV_TEST_UNSTABLE} 1)
  execute_process(
    COMMAND "${kiv_cases_program}" ${listing_args}
    WORKING_DIRECTORY "${kiv_cases_working_directory}"
    TIMEOUT ${kiv_cases_discovery_timeout}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE stdout
    ERROR_VARIABLE stderr)
  if(DEFINED saved_unstable)
    set(ENV{KIV_TEST_UNSTABLE} "${saved_unstable}")
  else()
    unset(ENV{KIV_TEST_UNSTABLE})
  endif()

  list(JOIN listing_args " " shown_args)
  set(listing "'${kiv_cases_program}' ${shown_args}")
  set(intro "kiv_discover_cases: cannot list the cases of the test program '${kiv_cases_target}'")
  if(NOT status STREQUAL "0")
    if(status MATCHES "^[0-9]+$")
      set(reason "${listing} exited with status ${status}")
    elseif(status MATCHES "timeout")
      string(CONCAT reason "${listing} did not finish within ${kiv_cases_discovery_timeout} "
                           "seconds (the DISCOVERY_TIMEOUT)")
    else()
      set(reason "${listing} failed: ${status}")
    endif()
    _kiv_discovery_failed("${intro}: ${reason}. Its output:" "${stdout}" "${stderr}")
  endif()
  set(not_a_listing "${intro}: ${listing} did not print a case listing")

  # One JSON event per line. The events are flat objects, so '[', ']' and
  # ';' occur only inside strings, where JSON escapes stand for them equally;
  # escaped, they cannot upset CMake's list splitting, which then splits the
  # lines in a single pass.
  string(REPLACE ";" "\\u003b" events "${stdout}")
  string(REPLACE "[" "\\u005b" events "${events}")
  string(REPLACE "]" "\\u005d" events "${events}")
  string(REPLACE "\n" ";" events "${events}")

  _kiv_cmake_quote(q_program "${kiv_cases_program}")
  _kiv_cmake_quote(q_working_directory "${kiv_cases_working_directory}")
  set(q_extra_args "")
  foreach(arg IN LISTS kiv_cases_extra_args)
    _kiv_cmake_quote(q_arg "${arg}")
    string(APPEND q_extra_args " ${q_arg}")
  endforeach()
  # Labels given in PROPERTIES join the kind; the other properties pass as
  # they are.
  set(user_labels "")
  set(q_properties "")
  set(key "")
  foreach(word IN LISTS kiv_cases_properties)
    if(key STREQUAL "")
      set(key "${word}")
      continue()
    endif()
    if(key STREQUAL "LABELS")
      list(APPEND user_labels ${word})
    else()
      _kiv_cmake_quote(q_key "${key}")
      _kiv_cmake_quote(q_value "${word}")
      string(APPEND q_properties " ${q_key} ${q_value}")
    endif()
    set(key "")
  endforeach()

  set(content "# The cases of ${kiv_cases_target}, listed by kiv_discover_cases.\n")
  set(stage start)
  set(cases 0)
  set(line_number 0)
  foreach(line IN LISTS events)
    math(EXPR line_number "${line_number} + 1")
    if(line STREQUAL "")
      continue()
    endif()
    _kiv_event_field(type "${line}" type)
    _kiv_event_field(event "${line}" event)
    if(stage STREQUAL "start" AND type STREQUAL "suite" AND event STREQUAL "discovery")
      set(stage cases)
    elseif(stage STREQUAL "cases" AND type STREQUAL "test" AND event STREQUAL "discovered")
      _kiv_event_field(name "${line}" name)
      _kiv_event_field(kind "${line}" kind)
      # Not named `ignore`: if() reads that word as a false constant.
      _kiv_event_field(ignored "${line}" ignore)
      _kiv_cmake_quote(q_test "${kiv_cases_test_prefix}${name}")
      _kiv_cmake_quote(q_case "${name}")
      set(labels ${user_labels} ${kind})
      _kiv_cmake_quote(q_labels "${labels}")
      string(APPEND content
        "add_test(${q_test} ${q_program}${q_extra_args} \"--exact\" \"--\" ${q_case})\n"
        "set_tests_properties(${q_test} PROPERTIES WORKING_DIRECTORY ${q_working_directory}"
        # One test, one case: a shard of the program's own would run none
        # of them (CTest shards its tests itself: ctest -I).
        " ENVIRONMENT_MODIFICATION \"TEST_TOTAL_SHARDS=unset:;TEST_SHARD_INDEX=unset:\""
        "${q_properties} LABELS ${q_labels}")
      if(ignored)
        string(APPEND content " DISABLED TRUE")
      endif()
      string(APPEND content ")\n")
      math(EXPR cases "${cases} + 1")
    elseif(stage STREQUAL "cases" AND type STREQUAL "suite" AND event STREQUAL "completed")
      _kiv_event_field(total "${line}" tests)
      if(NOT total EQUAL cases)
        _kiv_discovery_failed(
          "${not_a_listing}: it announced ${total} cases but listed ${cases}. Its output:"
          "${stdout}" "${stderr}")
      endif()
      set(stage done)
    else()
      _kiv_discovery_failed(
        "${not_a_listing} (line ${line_number} is not the event expected there). Its output:"
        "${stdout}" "${stderr}")
    endif()
  endforeach()
  if(NOT stage STREQUAL "done")
    _kiv_discovery_failed("${not_a_listing} (it ended early). Its output:" "${stdout}" "${stderr}")
  endif()
  file(WRITE "${kiv_cases_tests_file}" "${content}")
endfunction()

if(DEFINED KIV_CASES_PROGRAM_FILE)
  _kiv_discover_cases_add_tests()
endif()
