/*
 * Defines the filters' logging category, which shows info messages and above by default.
 */
#include "filters/logging.h"

Q_LOGGING_CATEGORY(lcFilters, "holvik.filters", QtInfoMsg)
