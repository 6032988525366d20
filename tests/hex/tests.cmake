holvik_test(test_hex DIR hex DEPS hex)
# The on-screen test leaves its screenshot in the build tree.
if(TARGET test_hex_xvfb)
  target_compile_definitions(test_hex_xvfb PRIVATE HOLVIK_ARTEFACT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
endif()
