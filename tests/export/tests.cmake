# The toolbox is opened through the main window in the end-to-end test, and the chain's copies
# are made through the program's filter factory.
holvik_test(test_export DIR export DEPS export mainwindow context holvik_resources holvik_testsupport_filterfactory)
