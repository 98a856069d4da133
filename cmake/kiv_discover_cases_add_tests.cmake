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
  # A filter expression among the extra arguments narrows the listing too:
  # each test then runs a case the expression selects.
  set(expression_next FALSE)
  foreach(arg IN LISTS kiv_cases_extra_args)
    if(expression_next)
      list(APPEND listing_args --filter-expr "${arg}")
      set(expression_next FALSE)
    elseif(arg STREQUAL "--")
      break()
    elseif(arg STREQUAL "--filter-expr")
      set(expression_next TRUE)
    elseif(arg MATCHES "^--filter-expr=")
      list(APPEND listing_args "${arg}")
    endif()
  endforeach()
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

  # A program's main may print before it runs the harness (a banner): the
  # listing begins at the first discovery event, which may follow such text
  # on the same line. From there on every line must belong to that one
  # listing, so a banner that mimics one stops the discovery instead of
  # adding cases.
  set(discovery_event [=[{"type": "suite", "event": "discovery"}]=])
  string(FIND "${stdout}" "${discovery_event}\n" listing_start)
  if(listing_start EQUAL -1)
    _kiv_discovery_failed("${not_a_listing} (it printed no ${discovery_event} line). Its output:"
                          "${stdout}" "${stderr}")
  endif()
  string(SUBSTRING "${stdout}" 0 ${listing_start} before_listing)
  string(REGEX REPLACE "[^\n]" "" banner_lines "${before_listing}")
  string(LENGTH "${banner_lines}" line_number)
  string(SUBSTRING "${stdout}" ${listing_start} -1 listed)

  # One JSON event per line. The events are flat objects, so '[', ']' and
  # ';' occur only inside strings, where JSON escapes stand for them equally;
  # escaped, they cannot upset CMake's list splitting, which then splits the
  # lines in a single pass.
  string(REPLACE ";" "\\u003b" events "${listed}")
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
  # Labels given in PROPERTIES join the kind; the output patterns are kept
  # apart for the ignored cases (below); the other properties pass as they
  # are.
  set(user_labels "")
  set(user_skips "")
  set(q_user_pass "")
  set(q_properties "")
  # A shard's test keeps the caller's environment changes before its own,
  # which must win; the output patterns pass as they are.
  set(user_environment_changes "")
  set(q_shard_properties "")
  set(key "")
  foreach(word IN LISTS kiv_cases_properties)
    if(key STREQUAL "")
      set(key "${word}")
      continue()
    endif()
    _kiv_cmake_quote(q_key "${key}")
    _kiv_cmake_quote(q_value "${word}")
    if(key STREQUAL "LABELS")
      list(APPEND user_labels ${word})
    else()
      # For the shards' tests.
      if(key STREQUAL "ENVIRONMENT_MODIFICATION")
        list(APPEND user_environment_changes ${word})
      else()
        string(APPEND q_shard_properties " ${q_key} ${q_value}")
      endif()
      # For the cases' tests.
      if(key STREQUAL "SKIP_REGULAR_EXPRESSION")
        list(APPEND user_skips ${word})
      elseif(key STREQUAL "PASS_REGULAR_EXPRESSION")
        set(q_user_pass " \"PASS_REGULAR_EXPRESSION\" ${q_value}")
      else()
        string(APPEND q_properties " ${q_key} ${q_value}")
      endif()
    endif()
    set(key "")
  endforeach()
  if(NOT user_skips STREQUAL "")
    _kiv_cmake_quote(q_user_skips "${user_skips}")
    set(q_user_skips " \"SKIP_REGULAR_EXPRESSION\" ${q_user_skips}")
  else()
    set(q_user_skips "")
  endif()

  # An ignored case is started like any other, and the harness answers that
  # it is ignored, with the reason; CTest then reports the test skipped. The
  # patterns match the end of the run that the harness writes for a single
  # ignored case, in each format (a case's name and reason do not enter
  # them): the console summary (coloured or not), the last JSON event, the
  # JUnit suite. They also stand as the test's pass patterns, so that a run
  # that matches none of them (another shape of output) fails rather than
  # passing a case that never ran. With --ignored or --include-ignored among
  # the extra arguments the case runs, and its test is an ordinary one: its
  # own output can then not make it a skip.
  set(runs_ignored FALSE)
  foreach(arg IN LISTS kiv_cases_extra_args)
    if(arg STREQUAL "--")
      break()
    elseif(arg MATCHES "^--(include-)?ignored$")
      set(runs_ignored TRUE)
    endif()
  endforeach()
  # The list goes through CTest's list splitting: no ';' in a pattern, and
  # no '[' without its ']' (CTest would not split inside one).
  string(ASCII 27 escape)
  set(ignored_patterns
    "(^|\n)test result: (${escape}.32m)?ok(${escape}.0m)?\\. 0 passed. 0 failed. 1 ignored. "
    "(^|\n){\"type\": \"suite\", \"event\": \"ok\", \"passed\": 0, \"failed\": 0, \"ignored\": 1, "
    "(^|\n) *<testsuite [^\n]* tests=\"1\" failures=\"0\" errors=\"0\" skipped=\"1\"[ >]")
  set(ignored_skips ${user_skips} ${ignored_patterns})
  _kiv_cmake_quote(q_ignored_skips "${ignored_skips}")
  _kiv_cmake_quote(q_ignored_pass "${ignored_patterns}")

  set(content "# The cases of ${kiv_cases_target}, listed by kiv_discover_cases.\n")
  set(stage start)
  set(cases 0)
  foreach(line IN LISTS events)
    math(EXPR line_number "${line_number} + 1")
    if(line STREQUAL "")
      continue()
    endif()
    # A tag holds no bracket, quote or ';' (the harness refuses such a
    # tag): outside a string, the only brackets escaped above are those of
    # a case's tags array, which come back here.
    string(FIND "${line}" "\"tags\": \\u005b" tags_start)
    if(NOT tags_start EQUAL -1)
      string(SUBSTRING "${line}" 0 ${tags_start} before_tags)
      math(EXPR tags_start "${tags_start} + 14")
      string(SUBSTRING "${line}" ${tags_start} -1 after_tags)
      string(FIND "${after_tags}" "\\u005d" tags_end)
      if(NOT tags_end EQUAL -1)
        string(SUBSTRING "${after_tags}" 0 ${tags_end} tag_items)
        math(EXPR tags_end "${tags_end} + 6")
        string(SUBSTRING "${after_tags}" ${tags_end} -1 after_tags)
        set(line "${before_tags}\"tags\": [${tag_items}]${after_tags}")
      endif()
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
      math(EXPR cases "${cases} + 1")
      if(NOT kiv_cases_shards STREQUAL "")
        continue()
      endif()
      # The case's tags, as labels beside its kind.
      set(tags "")
      string(JSON tag_count ERROR_VARIABLE json_error LENGTH "${line}" tags)
      if(NOT json_error AND tag_count GREATER 0)
        math(EXPR last_tag "${tag_count} - 1")
        foreach(tag_index RANGE ${last_tag})
          string(JSON tag GET "${line}" tags ${tag_index})
          list(APPEND tags "${tag}")
        endforeach()
      endif()
      _kiv_cmake_quote(q_test "${kiv_cases_test_prefix}${name}")
      _kiv_cmake_quote(q_case "${name}")
      set(labels ${user_labels} ${kind} ${tags})
      _kiv_cmake_quote(q_labels "${labels}")
      string(APPEND content
        "add_test(${q_test} ${q_program}${q_extra_args} \"--exact\" \"--\" ${q_case})\n"
        "set_tests_properties(${q_test} PROPERTIES WORKING_DIRECTORY ${q_working_directory}"
        # One test, one case: a shard of the program's own would run none
        # of them (CTest shards its tests itself: ctest -I).
        " ENVIRONMENT_MODIFICATION \"TEST_TOTAL_SHARDS=unset:;TEST_SHARD_INDEX=unset:\""
        "${q_properties} LABELS ${q_labels}")
      if(ignored AND NOT runs_ignored)
        string(APPEND content " SKIP_REGULAR_EXPRESSION ${q_ignored_skips}"
                              " PASS_REGULAR_EXPRESSION ${q_ignored_pass}")
      else()
        string(APPEND content "${q_user_skips}${q_user_pass}")
      endif()
      string(APPEND content ")\n")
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
  if(NOT kiv_cases_shards STREQUAL "")
    _kiv_shard_tests(content)
  endif()
  file(WRITE "${kiv_cases_tests_file}" "${content}")
endfunction()

# Sets <out> to the CTest code that registers the shards of the program,
# from the variables of _kiv_discover_cases_add_tests. It runs each time
# ctest reads the tests, which is when SHARDS AUTO learns its number.
function(_kiv_shard_tests out)
  set(content "# The shards of ${kiv_cases_target}, registered by kiv_discover_cases.\n")
  if(kiv_cases_shards STREQUAL "AUTO")
    # ctest's parallel level as ctest itself takes it: its -j or --parallel
    # (read from its own command line, where the system shows it), else
    # CTEST_PARALLEL_LEVEL. A test preset's jobs cannot be seen from here.
    string(APPEND content
      "set(_kiv_shards \"\")\n"
      "if(EXISTS \"/proc/self/cmdline\")\n"
      "  file(STRINGS \"/proc/self/cmdline\" _kiv_ctest_args)\n"
      "  set(_kiv_after_jobs FALSE)\n"
      "  foreach(_kiv_arg IN LISTS _kiv_ctest_args)\n"
      "    if(_kiv_after_jobs)\n"
      "      set(_kiv_shards \"\${_kiv_arg}\")\n"
      "      set(_kiv_after_jobs FALSE)\n"
      "    elseif(_kiv_arg STREQUAL \"-j\" OR _kiv_arg STREQUAL \"--parallel\")\n"
      "      set(_kiv_after_jobs TRUE)\n"
      "    elseif(_kiv_arg MATCHES \"^(-j|--parallel=)(.+)$\")\n"
      "      set(_kiv_shards \"\${CMAKE_MATCH_2}\")\n"
      "    endif()\n"
      "  endforeach()\n"
      "endif()\n"
      "if(NOT _kiv_shards MATCHES \"^[1-9][0-9]*$\")\n"
      "  set(_kiv_shards \"\$ENV{CTEST_PARALLEL_LEVEL}\")\n"
      "endif()\n"
      "if(NOT _kiv_shards MATCHES \"^[1-9][0-9]*$\")\n"
      "  cmake_host_system_information(RESULT _kiv_shards QUERY NUMBER_OF_LOGICAL_CORES)\n"
      "endif()\n"
      "if(_kiv_shards GREATER ${cases})\n"
      "  set(_kiv_shards ${cases})\n"
      "endif()\n"
      "if(_kiv_shards LESS 1)\n"
      "  set(_kiv_shards 1)\n"
      "endif()\n")
  else()
    string(APPEND content "set(_kiv_shards ${kiv_cases_shards})\n")
  endif()
  _kiv_cmake_quote(q_name_prefix "${kiv_cases_test_prefix}${kiv_cases_target}.")
  _kiv_cmake_quote(q_reports "${kiv_cases_shard_reports}")
  set(q_user_changes "")
  if(NOT user_environment_changes STREQUAL "")
    _kiv_cmake_quote(q_user_changes "${user_environment_changes};")
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" q_user_changes "${q_user_changes}")
  endif()
  _kiv_cmake_quote(q_labels "${user_labels}")
  string(APPEND content
    "set(_kiv_shard_prefix ${q_name_prefix})\n"
    "set(_kiv_shard_reports ${q_reports})\n"
    # The reports of an earlier run (or of another number of shards) would
    # stand beside this run's as if they were part of it.
    "file(REMOVE_RECURSE \"\${_kiv_shard_reports}\")\n"
    "file(MAKE_DIRECTORY \"\${_kiv_shard_reports}\")\n"
    "math(EXPR _kiv_last_shard \"\${_kiv_shards} - 1\")\n"
    "foreach(_kiv_shard RANGE \${_kiv_last_shard})\n"
    "  set(_kiv_shard_test \"\${_kiv_shard_prefix}shard_\${_kiv_shard}_of_\${_kiv_shards}\")\n"
    "  add_test(\"\${_kiv_shard_test}\" ${q_program}${q_extra_args})\n"
    "  set_tests_properties(\"\${_kiv_shard_test}\" PROPERTIES"
    " WORKING_DIRECTORY ${q_working_directory}"
    # One thread: ctest runs the shards side by side. The marker files of
    # an outer runner's shard protocol are its own: each shard would touch
    # them, and all but one would fail to create the premature exit file.
    " ENVIRONMENT_MODIFICATION \"KIV_TEST_THREADS=set:1;${q_user_changes}"
    "TEST_TOTAL_SHARDS=set:\${_kiv_shards};TEST_SHARD_INDEX=set:\${_kiv_shard};"
    "XML_OUTPUT_FILE=set:\${_kiv_shard_reports}/shard_\${_kiv_shard}_of_\${_kiv_shards}.xml;"
    "TEST_SHARD_STATUS_FILE=unset:;TEST_PREMATURE_EXIT_FILE=unset:\""
    "${q_shard_properties} LABELS ${q_labels})\n"
    "endforeach()\n")
  set(${out} "${content}" PARENT_SCOPE)
endfunction()

if(DEFINED KIV_CASES_PROGRAM_FILE)
  _kiv_discover_cases_add_tests()
endif()
