# The pages alone and as the global context drives them (the hex page, the track choice); the
# export overlays draw the embedded icons. The media and fake models are those of the tests of
# the folders whose models the pages show.
holvik_test(test_pages DIR pages DEPS pages context holvik_resources)
target_sources(test_pages PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/analysis/analysistestsupport.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/analysis/metadatatestsupport.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/hex/hexsupport.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/view/trackfixtures.cpp)
# The tests came from the folders' own suites and each has helpers of its own under shared
# names (the page under test, the file read back): each file compiles alone.
set_target_properties(test_pages PROPERTIES UNITY_BUILD OFF)
