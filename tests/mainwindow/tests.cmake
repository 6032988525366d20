# The main window's tests also need the embedded resources (icons of the menu and history).
holvik_test(test_mainwindow DIR mainwindow DEPS mainwindow holvik_resources)
