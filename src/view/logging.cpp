#include "view/logging.h"

// Debug output of this category is off unless logging rules turn it on.
Q_LOGGING_CATEGORY(lcView, "holvik.view", QtInfoMsg)
