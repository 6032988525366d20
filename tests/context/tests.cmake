# The context is tested as the program sets it up, with the start-up that fills it.
holvik_test(test_context DIR context DEPS app)
