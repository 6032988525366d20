#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks start-up to do, decided without side effects so the
// precedence rules can be tested as a table.
struct StartupPlan {
    enum class Open { Nothing, Video, Session };

    Open open = Open::Nothing;
    QString path;
    QString logMessage; // "restore video …" / "restore session …" when an option chose the file
    std::optional<bool> hardwareAcceleration; // unset: keep the stored setting
};

inline constexpr const char* kSessionSuffix = ".holvik";

StartupPlan makeStartupPlan(const QStringList& positional, const std::optional<QString>& video,
                            const std::optional<QString>& session, bool hw, bool noHw);
