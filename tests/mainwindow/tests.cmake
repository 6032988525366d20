# The main window's tests also need the embedded resources (icons of the menu and history).
holvik_test(test_mainwindow DIR mainwindow DEPS mainwindow context holvik_resources)
# The on-screen tests drive the history over the same test chain as the offscreen ones, and
# the main window over its real chain, which names and makes filters through the factory.
if(TARGET test_mainwindow_xvfb)
  target_sources(test_mainwindow_xvfb PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/mainwindow/chainmodel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/mainwindow/filterfactoryenvironment.cpp
    # The smallest window is measured in the program's full look.
    ${CMAKE_CURRENT_SOURCE_DIR}/widgets/appearance.cpp)
endif()
