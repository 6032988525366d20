/*
 * Table-driven checks of makeStartupPlan, which turns the first positional argument, the video and
 * session options and the two hardware switches into what to open, its path, a log line and a
 * hardware setting. Also checks how a dotted version string becomes a release number.
 */
#include "app/startupplan.h"
#include "base/release.h"

#include <gtest/gtest.h>

namespace {

using Open = StartupPlan::Open;

// One row holds the inputs in the order makeStartupPlan takes them, then the four plan fields it
// must produce; an empty log and nullopt hardware mean nothing is expected.
struct PlanCase {
    const char* name;
    QStringList positional;
    std::optional<QString> video;
    std::optional<QString> session;
    bool hw;
    bool noHw;
    Open open;
    QString path;
    QString log;
    std::optional<bool> hardware;
};

TEST(StartupPlan, PrecedenceAndSwitches)
{
    // The rows fix the precedence: a positional path beats both options and logs nothing, and the
    // video option beats the session option. The session suffix match is case-sensitive, and no-hw
    // overrides hw.
    const std::vector<PlanCase> cases = {
        {"nothing", {}, {}, {}, false, false, Open::Nothing, {}, {}, std::nullopt},
        {"positional video", {"a.mp4"}, {}, {}, false, false, Open::Video, "a.mp4", {}, std::nullopt},
        {"positional session", {"s.holvik"}, {}, {}, false, false, Open::Session, "s.holvik", {}, std::nullopt},
        {"capital suffix is a video", {"S.HOLVIK"}, {}, {}, false, false, Open::Video, "S.HOLVIK", {}, std::nullopt},
        {"first positional only", {"a.mp4", "b.mp4"}, {}, {}, false, false, Open::Video, "a.mp4", {}, std::nullopt},
        {"positional beats options", {"a.mp4"}, QString("v.mp4"), QString("s.holvik"), false, false, Open::Video, "a.mp4", {}, std::nullopt},
        {"video option", {}, QString("v.mp4"), {}, false, false, Open::Video, "v.mp4", "restore video v.mp4", std::nullopt},
        {"video beats session", {}, QString("v.mp4"), QString("s.holvik"), false, false, Open::Video, "v.mp4", "restore video v.mp4", std::nullopt},
        {"session option", {}, {}, QString("s.holvik"), false, false, Open::Session, "s.holvik", "restore session s.holvik", std::nullopt},
        {"hw", {}, {}, {}, true, false, Open::Nothing, {}, {}, true},
        {"no-hw", {}, {}, {}, false, true, Open::Nothing, {}, {}, false},
        {"no-hw wins", {}, {}, {}, true, true, Open::Nothing, {}, {}, false},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StartupPlan plan = makeStartupPlan(c.positional, c.video, c.session, c.hw, c.noHw);
        EXPECT_EQ(plan.open, c.open);
        EXPECT_EQ(plan.path, c.path);
        EXPECT_EQ(plan.logMessage, c.log);
        EXPECT_EQ(plan.hardwareAcceleration, c.hardware);
    }
}

TEST(Release, NumberFromVersion)
{
    EXPECT_EQ(release::kCurrent, 16777241);
    EXPECT_EQ(release::numberFromVersion(QStringLiteral("1.0.25.0")), 16777241);
    EXPECT_EQ(release::numberFromVersion(QStringLiteral("1.0.23")), 16777239);
    EXPECT_EQ(release::numberFromVersion(QStringLiteral("2.1.0.7")), 2 * 16777216 + 65536);
}

} // namespace
