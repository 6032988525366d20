holvik_test(test_hex DIR hex DEPS hex)
