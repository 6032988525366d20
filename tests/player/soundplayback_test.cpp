#include "player/audiodecoderthread.h"
#include "player/packetindex.h"
#include "player/player.h"
#include "player/playerprivate.h"

#include "fixtures.h"
#include "logcapture.h"

#include "utils/ffmpegholders.h"
#include "player/playbackmath.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Plays a clip with sound through a real output: the test script starts a sound server with
// a null sink and names it in HOLVIK_PULSE_SERVER. Each test runs in a process of its own, so
// pointing the sound system at it here, before anything asks for an output, is enough.
TEST(SoundPlayback, TheAudioClockPacesThePictureWithinFortyMilliseconds)
{
    const QByteArray server = qgetenv("HOLVIK_PULSE_SERVER");
    if (server.isEmpty())
        GTEST_SKIP() << "no sound server: run through scripts/test.sh";
    qputenv("PULSE_SERVER", server);

    const QString path = fixtures::generate(
        "indexed-h264-aac-8s.mp4",
        fixtures::indexedVideoSource(200) +
            QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=8", "-c:v", "libx264",
                        "-preset", "veryfast", "-g", "12", "-bf", "2", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    ASSERT_FALSE(path.isEmpty());
    AVFormatInputPtr input = openInput(path);
    ASSERT_TRUE(input);
    const AVRational videoBase = input->streams[0]->time_base;

    PacketIndex index;
    Player player(&index);
    PlayerPrivate* d = PlayerPrivate::get(&player);
    LogCapture log;
    player.setUrl(path);
    player.load(0, 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player.loadingState() == Player::LOADED && player.state() == Player::PAUSED && player.currentPicture(); },
        20000));
    {
        QMutexLocker locker(&d->displayMutex);
        ASSERT_TRUE(d->audioDecoder) << "the clip's sound has a decoder";
    }
    ASSERT_FALSE(log.contains(QtWarningMsg, "playing without sound"));

    // Each picture as it reaches the GUI, against the sound playing at that moment.
    std::vector<double> gapsMs;
    int audioMastered = 0;
    QElapsedTimer playing;
    QObject::connect(&player, &Player::imageReady, &player, [&] {
        if (playing.elapsed() < 500)
            return; // the sound's first write starts its clock
        const PictureDataPtr picture = player.currentPicture();
        std::optional<int64_t> sound;
        Clock* audioClock = nullptr;
        {
            QMutexLocker locker(&d->displayMutex);
            if (!d->audioDecoder)
                return;
            audioClock = &d->audioDecoder->clock();
            sound = audioClock->value();
        }
        // The decoder lives until the player closes, which only this thread asks for.
        audioMastered += d->masterClock() == audioClock;
        if (picture && sound)
            gapsMs.push_back(double(*sound - playbackmath::toMicroseconds(picture->pts, videoBase)) / 1000.0);
    });
    playing.start();
    player.play();
    QTest::qWait(5500);
    player.pause();

    ASSERT_GT(gapsMs.size(), 60u) << "about 25 pictures a second for five seconds";
    EXPECT_EQ(audioMastered, int(gapsMs.size())) << "the sound's clock paces the pictures";
    std::vector<double> sorted = gapsMs;
    for (double& g : sorted)
        g = std::abs(g);
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double p90 = sorted[sorted.size() * 9 / 10];
    std::printf("picture behind sound: median %.1f ms, 90th percentile %.1f ms, largest %.1f ms over %zu pictures\n",
                median, p90, sorted.back(), sorted.size());
    EXPECT_LE(p90, 40.0);
}

} // namespace
