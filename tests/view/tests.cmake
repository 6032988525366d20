# The track selection page, also as the global context drives it.
holvik_test(test_view DIR view DEPS view view_ui context)
# The control bar is measured in the program's full look.
target_sources(test_view PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/widgets/appearance.cpp)
