# The engine threads run real filters (the colour conversion) on the pictures they publish.
holvik_test(test_player DIR player DEPS player filters)
