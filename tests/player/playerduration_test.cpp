// The total time of a clip is what the container says where its stream says nothing
// (Matroska), and agrees with ffprobe's figure to the second the read-out shows.
#include "player/packetindex.h"
#include "player/player.h"

#include "fixtures.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// ffprobe's "format=duration" of the file in seconds, or a negative number when it has none.
double probedSeconds(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of",
                                            "default=noprint_wrappers=1:nokey=1", path});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return -1;
    bool ok = false;
    const double seconds = QString::fromLatin1(probe.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

TEST(PlayerDuration, TotalTimeAgreesWithTheContainerForEveryKindOfFile)
{
    const QStringList video = fixtures::indexedVideoSource(88); // 3.52 s at 25 fps
    const QStringList h264 = {"-c:v", "libx264", "-preset", "veryfast", "-g", "12", "-pix_fmt", "yuv420p"};
    const QStringList sound = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3.52"};
    const QStringList aac = {"-c:a", "aac", "-shortest"};
    struct Case {
        const char* name;
        QStringList arguments;
        int audioTrack;
    };
    const Case cases[] = {
        {"total time one track é.mkv", video + h264, -1},
        {"total time two tracks é.mkv", video + sound + h264 + aac, 1},
        {"total time é.ts", video + sound + h264 + aac, 1},
        {"total time é.mp4", video + sound + h264 + aac, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = fixtures::generate(QString::fromUtf8(c.name), c.arguments);
        ASSERT_FALSE(path.isEmpty());
        const double probed = probedSeconds(path);
        ASSERT_GT(probed, 3.0);

        PacketIndex index;
        Player player(&index);
        player.setUrl(path);
        player.load(0, c.audioTrack);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.loadingState() == Player::LOADED; }, 20000));
        // The read-out shows whole seconds, truncated.
        EXPECT_EQ(player.totalTime().count() / 1000, int64_t(std::floor(probed))) << player.totalTime().count();
        EXPECT_NEAR(double(player.totalTime().count()) / 1000.0, probed, 0.1);
    }
}

} // namespace
