#pragma once

#include <QString>

// What an export task hands back: success, or failure with the reason the user sees.
struct ExportResult {
    bool ok = false;
    QString reason;

    static ExportResult success() { return {true, {}}; }
    static ExportResult failure(const QString& reason) { return {false, reason}; }
};
