# The metadata page and its text view sit in the upper part of the folder; the export overlay
# draws the embedded icons.
holvik_test(test_analysis DIR analysis DEPS analysis_ui analysis holvik_resources)
