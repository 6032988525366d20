# The main window's tests also need the embedded resources (icons of the menu and history), and
# the registered filter factory, which names and makes the filters of the menu and the chain.
holvik_test(test_mainwindow DIR mainwindow DEPS mainwindow context holvik_resources holvik_testsupport_filterfactory)
# The on-screen tests drive the history over the same test chain as the offscreen ones.
if(TARGET test_mainwindow_xvfb)
  target_sources(test_mainwindow_xvfb PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/mainwindow/chainmodel.cpp
    # The smallest window is measured in the program's full look.
    ${CMAKE_CURRENT_SOURCE_DIR}/widgets/appearance.cpp)
endif()
