# The editor tests cover the factory too, and need the style sheet and icons of the resources.
holvik_test(test_editors DIR editors DEPS toolboxes view holvik_resources)
# The on-screen run drives the real main window and chain, whose filters the registered
# factory names and makes.
if(TARGET test_editors_xvfb)
  target_link_libraries(test_editors_xvfb PRIVATE mainwindow context holvik_testsupport_filterfactory)
endif()
