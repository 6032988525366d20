/*
 * Turns the parsed command line into one plan: a hardware-acceleration choice and at most one path
 * to open.
 */
#include "app/startupplan.h"

StartupPlan makeStartupPlan(const QStringList& positional, const std::optional<QString>& video,
                            const std::optional<QString>& session, bool hw, bool noHw)
{
    StartupPlan plan;
    // --no-hw wins over --hw when both are given; with neither, the choice stays unset.
    if (noHw)
        plan.hardwareAcceleration = false;
    else if (hw)
        plan.hardwareAcceleration = true;

    // A positional file takes precedence over --video, which takes precedence over --session; only
    // the first positional argument is used, and only the option paths get a log message.
    if (!positional.isEmpty()) {
        plan.path = positional.first();
        // Case-sensitive on purpose: "X.HOLVIK" opens as a video.
        plan.open = plan.path.endsWith(QLatin1String(kSessionSuffix)) ? StartupPlan::Open::Session
                                                                       : StartupPlan::Open::Video;
    } else if (video) {
        plan.open = StartupPlan::Open::Video;
        plan.path = *video;
        plan.logMessage = QStringLiteral("restore video ") + *video;
    } else if (session) {
        plan.open = StartupPlan::Open::Session;
        plan.path = *session;
        plan.logMessage = QStringLiteral("restore session ") + *session;
    }
    return plan;
}
