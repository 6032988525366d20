holvik_test(test_toolboxes DIR toolboxes DEPS toolboxes holvik_resources)
# The home toolboxes are shot in the program's full look, as the widget gallery is.
if(TARGET test_toolboxes_xvfb)
  target_sources(test_toolboxes_xvfb PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/widgets/appearance.cpp)
endif()
