# The metadata page and its text view sit in the upper part of the folder; the export overlay
# draws the embedded icons. The track list is tested on the track fixtures the track choice
# tests share.
holvik_test(test_analysis DIR analysis DEPS analysis_ui analysis holvik_resources)
target_sources(test_analysis PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/view/trackfixtures.cpp)
