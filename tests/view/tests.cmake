# The track list and the track selection page (which sits above the global context).
holvik_test(test_view DIR view DEPS view view_ui)
