#pragma once

#include <QLoggingCategory>

// The export jobs' log category, "holvik.export".
Q_DECLARE_LOGGING_CATEGORY(lcExport)
