/*
 * Defines the context's logging category, enabled from info level upward.
 */
#include "context/logging.h"

Q_LOGGING_CATEGORY(lcContext, "holvik.context", QtInfoMsg)
