#pragma once

#include <QLoggingCategory>

// The log categories of this folder. Routine events log at debug level, which is off unless
// enabled (QT_LOGGING_RULES="holvik.*.debug=true"); warnings are for what someone should act on.
Q_DECLARE_LOGGING_CATEGORY(lcAnalysis) // the media models
Q_DECLARE_LOGGING_CATEGORY(lcMetadata) // the outside metadata tools and their page
