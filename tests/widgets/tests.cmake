# The widget tests also need the embedded resources (style sheet, icons, fonts).
holvik_test(test_widgets DIR widgets DEPS widgets holvik_resources)
