/*
 * Defines the utilities' logging category; below info, so its qCDebug lines stay silent unless
 * logging rules enable them.
 */
#include "utils/logging.h"

Q_LOGGING_CATEGORY(lcUtils, "holvik.utils", QtInfoMsg)
