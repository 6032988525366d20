# The widget tests also need the embedded resources (style sheet, icons, fonts).
holvik_test(test_widgets DIR widgets DEPS widgets holvik_resources)
# The on-screen tests share the test window and the look with the offscreen ones.
if(TARGET test_widgets_xvfb)
  target_sources(test_widgets_xvfb PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/widgets/appearance.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/widgets/framedwindow.cpp)
endif()
