# The page alone, and the page in the main window over a restored session: the window's
# wiring, the real filter factory and the embedded icons.
holvik_test(test_wheelpoint DIR wheelpoint DEPS wheelpoint mainwindow context holvik_resources)
target_include_directories(test_wheelpoint PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/mainwindow)
# The page in the main window on screen makes its filters through the registered factory.
if(TARGET test_wheelpoint_xvfb)
  target_include_directories(test_wheelpoint_xvfb PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/mainwindow)
  target_link_libraries(test_wheelpoint_xvfb PRIVATE holvik_testsupport_filterfactory)
endif()
