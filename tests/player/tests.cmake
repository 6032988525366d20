# The engine threads run real filters (the colour conversion) on the pictures they publish.
holvik_test(test_player DIR player DEPS player filters)

# The headless player tool is built with the tests too (benchmarks may be off), so its
# end-to-end run is checked everywhere.
if(NOT TARGET holvik_playheadless)
  add_executable(holvik_playheadless ${PROJECT_SOURCE_DIR}/bench/playheadless.cpp)
  target_link_libraries(holvik_playheadless PRIVATE player filters Qt6::Core)
endif()
add_dependencies(test_player holvik_playheadless)
target_compile_definitions(test_player PRIVATE HOLVIK_PLAYHEADLESS="$<TARGET_FILE:holvik_playheadless>")
