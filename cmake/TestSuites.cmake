# holvik_add_test_suites(TARGET LABEL)
# One ctest test per GoogleTest suite of a test executable, rather than one per test: every
# test process loads Qt, FFmpeg and the sanitizer runtime first, which costs more than most
# tests do. The suites are listed when ctest runs, after the executable was built, as
# GoogleTest's own discovery does; a run of one test is `<executable> --gtest_filter=Suite.Test`.
function(holvik_add_test_suites target label)
  set(_base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  file(GENERATE OUTPUT "${_base}_suites_include.cmake" CONTENT
"set(HOLVIK_SUITES_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(HOLVIK_SUITES_LABEL [==[${label}]==])
set(HOLVIK_SUITES_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(HOLVIK_SUITES_FILE [==[${_base}_suites.cmake]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_base}_suites_include.cmake")
endfunction()
