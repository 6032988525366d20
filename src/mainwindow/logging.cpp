/*
 * Defines the main window's logging category, with debug messages off by default.
 */
#include "mainwindow/logging.h"

Q_LOGGING_CATEGORY(lcMainWindow, "holvik.mainwindow", QtInfoMsg)
