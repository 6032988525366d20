# The track list is tested on the track fixtures the track choice tests share.
holvik_test(test_analysis DIR analysis DEPS analysis)
target_sources(test_analysis PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/view/trackfixtures.cpp)
# Compiled on its own: the pipe feed needs POSIX headers that the other sources need not see.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/analysis/fifofeed.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
