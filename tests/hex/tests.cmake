# The page sits above the global context, so the hex tests link that target too.
holvik_test(test_hex DIR hex DEPS hex_ui hex)
