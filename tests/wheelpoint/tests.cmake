# The page alone, and the page in the main window over a restored session: the window's
# wiring, the real filter factory and the embedded icons.
holvik_test(test_wheelpoint DIR wheelpoint DEPS wheelpoint mainwindow context holvik_resources)
target_include_directories(test_wheelpoint PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/mainwindow)
# The on-screen run leaves its screenshot in the build tree.
if(TARGET test_wheelpoint_xvfb)
  target_include_directories(test_wheelpoint_xvfb PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/mainwindow)
  target_compile_definitions(test_wheelpoint_xvfb PRIVATE HOLVIK_ARTEFACT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
endif()
