# Run by ctest (see TestSuites.cmake): lists the suites of HOLVIK_SUITES_EXECUTABLE when it is
# newer than the list, and adds one test per suite that has a test to run.
if(NOT EXISTS "${HOLVIK_SUITES_EXECUTABLE}")
  get_filename_component(_name "${HOLVIK_SUITES_EXECUTABLE}" NAME)
  add_test("${_name}_NOT_BUILT" "${_name}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${HOLVIK_SUITES_FILE}" OR "${HOLVIK_SUITES_EXECUTABLE}" IS_NEWER_THAN "${HOLVIK_SUITES_FILE}")
  execute_process(COMMAND "${HOLVIK_SUITES_EXECUTABLE}" --gtest_list_tests
                  WORKING_DIRECTORY "${HOLVIK_SUITES_DIR}"
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc TIMEOUT 60)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "listing the tests of ${HOLVIK_SUITES_EXECUTABLE} failed (${_rc}):\n${_out}${_err}")
  endif()
  # Comments (a parameter's value) may hold any character; list separators and brackets
  # would split the lines wrongly.
  string(REGEX REPLACE "#[^\n]*" "" _out "${_out}")
  string(REGEX REPLACE "[][;\\]" "" _out "${_out}")
  string(REPLACE "\n" ";" _lines "${_out}")
  set(_suite "")
  set(_suites "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([^ ]+)\\. *$")
      set(_suite "${CMAKE_MATCH_1}")
    elseif(_line MATCHES "^  ([^ ]+) *$" AND _suite)
      # A disabled test is run only by a test of its own that asks for it.
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND NOT _suite MATCHES "(^|/)DISABLED_")
        list(APPEND _suites "${_suite}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _suites)
  set(_script "")
  foreach(_suite IN LISTS _suites)
    string(APPEND _script
      "add_test([==[${_suite}]==] [==[${HOLVIK_SUITES_EXECUTABLE}]==] [==[--gtest_filter=${_suite}.*]==])\n"
      "set_tests_properties([==[${_suite}]==] PROPERTIES LABELS [==[${HOLVIK_SUITES_LABEL}]==]"
      " WORKING_DIRECTORY [==[${HOLVIK_SUITES_DIR}]==] TIMEOUT 1200"
      # A suite whose every test skipped (no sound server, say) shows as skipped.
      " SKIP_REGULAR_EXPRESSION [==[\\[  PASSED  \\] 0 tests]==])\n")
  endforeach()
  file(WRITE "${HOLVIK_SUITES_FILE}" "${_script}")
endif()
include("${HOLVIK_SUITES_FILE}")
