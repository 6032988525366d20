#include "analysis/logging.h"

Q_LOGGING_CATEGORY(lcAnalysis, "holvik.analysis", QtInfoMsg)
