/*
 * Defines the base and crash logging categories, both enabled from info level upward.
 */
#include "base/logging.h"

Q_LOGGING_CATEGORY(lcBase, "holvik.base", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCrash, "holvik.crash", QtInfoMsg)
