# The icon table is checked against the embedded resources.
holvik_test(test_utils DIR utils DEPS utils holvik_resources)
