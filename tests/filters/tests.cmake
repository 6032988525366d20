# The filter factory lives in the global context's layer, so the filter tests link that target too.
holvik_test(test_filters DIR filters DEPS context filters)
