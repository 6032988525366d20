# The track list is tested on the generated track fixtures the track choice tests share.
holvik_test(test_analysis DIR analysis DEPS analysis)
target_sources(test_analysis PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/view/trackfixtures.cpp)
