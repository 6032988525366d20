# The filter factory lives in the global context's layer, so the filter tests link that target too.
holvik_test(test_filters DIR filters DEPS context filters widgets holvik_resources)
# The on-screen run chooses a filter in the main window's menu.
if(TARGET test_filters_xvfb)
  target_link_libraries(test_filters_xvfb PRIVATE mainwindow holvik_resources)
  target_include_directories(test_filters_xvfb PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/mainwindow)
endif()
