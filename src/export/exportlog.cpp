/*
 * Defines the export category; debug messages are off unless enabled.
 */
#include "export/exportlog.h"

Q_LOGGING_CATEGORY(lcExport, "holvik.export", QtInfoMsg)
