# The factory lives above the global context, so the filter tests link that target too.
holvik_test(test_filters DIR filters DEPS filters_ctx filters)
