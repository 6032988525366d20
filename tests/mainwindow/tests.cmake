# The main window with its pages; the embedded resources give it its look and pixmaps.
holvik_test(test_mainwindow DIR mainwindow DEPS mainwindow holvik_resources)
