/*
 * Defines the two log categories; messages below info level are off unless enabled.
 */
#include "analysis/logging.h"

Q_LOGGING_CATEGORY(lcAnalysis, "holvik.analysis", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMetadata, "holvik.analysis.metadata", QtInfoMsg)
