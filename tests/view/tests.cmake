# The track selection page, also as the global context drives it.
holvik_test(test_view DIR view DEPS view view_ui context)
