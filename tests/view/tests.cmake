# The on-screen run opens its clip through the global context.
holvik_test(test_view DIR view DEPS view context)
# The control bar is measured in the program's full look.
target_sources(test_view PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/widgets/appearance.cpp)
