#include "player/audiodecoderthread.h"
#include "utils/picturedata.h"
#include "player/qtaudiodevice.h"
#include "player/packetindex.h"
#include "player/player.h"
#include "player/playerprivate.h"

#include "fixtures.h"
#include "logcapture.h"

#include "utils/ffmpegholders.h"
#include "utils/picturedata.h"
#include "player/playbackmath.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Points the sound system at the server the test script started; false when there is none.
bool useTestSoundServer()
{
    const QByteArray server = qgetenv("HOLVIK_PULSE_SERVER");
    if (server.isEmpty())
        return false;
    qputenv("PULSE_SERVER", server);
    return true;
}

// Eight seconds of the indexed picture with a 440 Hz AAC track.
QString indexedClipWithSound()
{
    return fixtures::generate(
        "indexed-h264-aac-8s.mp4",
        fixtures::indexedVideoSource(200) +
            QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=8", "-c:v", "libx264",
                        "-preset", "veryfast", "-g", "12", "-bf", "2", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// Each picture as it reaches the GUI, against the sound playing at that moment: how far the
// picture's time lies behind the sound's clock, from `settleMs` after the start on.
class SoundGaps
{
public:
    SoundGaps(Player& player, qint64 settleMs)
    {
        PlayerPrivate* d = PlayerPrivate::get(&player);
        m_since.start();
        QObject::connect(&player, &Player::imageReady, &player, [this, &player, d, settleMs] {
            if (m_since.elapsed() < settleMs)
                return;
            const PictureDataPtr picture = player.currentPicture();
            std::optional<int64_t> sound;
            Clock* audioClock = nullptr;
            {
                QMutexLocker locker(&d->workers.pointerMutex());
                if (!d->workers.audio())
                    return;
                audioClock = &d->workers.audio()->clock();
                sound = audioClock->value();
            }
            // The decoder lives until the player closes, which only this thread asks for.
            audioMastered += d->masterClock() == audioClock;
            // The decoder gives each frame its stream's time base.
            if (picture && picture->source && sound)
                gapsMs.push_back(
                    double(*sound - playbackmath::toMicroseconds(picture->pts, picture->source->time_base)) / 1000.0);
        });
    }

    // The 90th percentile of the gaps' sizes, printed with the median and the largest.
    double percentile90(const char* what) const
    {
        std::vector<double> sorted = gapsMs;
        for (double& g : sorted)
            g = std::abs(g);
        std::sort(sorted.begin(), sorted.end());
        const double p90 = sorted[sorted.size() * 9 / 10];
        std::printf("%s: median %.1f ms, 90th percentile %.1f ms, largest %.1f ms over %zu pictures\n", what,
                    sorted[sorted.size() / 2], p90, sorted.back(), sorted.size());
        return p90;
    }

    std::vector<double> gapsMs;
    int audioMastered = 0;

private:
    QElapsedTimer m_since;
};

// Plays a clip with sound through a real output: the test script starts a sound server with
// a null sink and names it in HOLVIK_PULSE_SERVER. Each test runs in a process of its own, so
// pointing the sound system at it here, before anything asks for an output, is enough.
TEST(SoundPlayback, TheAudioClockPacesThePictureWithinFortyMilliseconds)
{
    if (!useTestSoundServer())
        GTEST_SKIP() << "no sound server: run through scripts/test.sh";

    const QString path = indexedClipWithSound();
    ASSERT_FALSE(path.isEmpty());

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
        QMutexLocker locker(&d->workers.pointerMutex());
        ASSERT_TRUE(d->workers.audio()) << "the clip's sound has a decoder";
    }
    ASSERT_FALSE(log.contains(QtWarningMsg, "playing without sound"));

    SoundGaps gaps(player, 500); // the sound's first write starts its clock
    player.play();
    // Five and a half seconds of the clip (25 pictures a second).
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() >= 138; }, 30000)) << player.frameNumber();
    player.pause();

    ASSERT_GT(gaps.gapsMs.size(), 60u) << "about 25 pictures a second for five seconds";
    EXPECT_EQ(gaps.audioMastered, int(gaps.gapsMs.size())) << "the sound's clock paces the pictures";
    EXPECT_LE(gaps.percentile90("picture behind sound"), 40.0);
}

// A decoder context of the given sound, as the audio decoder hands it to its output.
AVCodecContextPtr soundContext(AVSampleFormat format, int rate, int channels)
{
    AVCodecContextPtr context(avcodec_alloc_context3(nullptr));
    context->sample_fmt = format;
    context->sample_rate = rate;
    av_channel_layout_default(&context->ch_layout, channels);
    return context;
}

TEST(SoundPlayback, TheOutputDeviceChoosesItsFormatDrainsAndTakesRequestsFromOtherThreads)
{
    if (!useTestSoundServer())
        GTEST_SKIP() << "no sound server: run through scripts/test.sh";
    ASSERT_TRUE(hasAudioOutput());

    QtAudioDevice device;
    const AVCodecContextPtr planar = soundContext(AV_SAMPLE_FMT_FLTP, 48000, 2);
    std::optional<AudioOutputFormat> format = device.open(planar.get());
    ASSERT_TRUE(format);
    EXPECT_TRUE(format->needsResample) << "planar floats have no output format of their own";

    const AVCodecContextPtr packed = soundContext(AV_SAMPLE_FMT_S16, 48000, 2);
    format = device.open(packed.get());
    ASSERT_TRUE(format);
    EXPECT_FALSE(format->needsResample);
    EXPECT_EQ(format->sampleRate, 48000);
    EXPECT_EQ(format->sampleFormat, AV_SAMPLE_FMT_S16);
    EXPECT_EQ(format->layout.nb_channels, 2);

    // Nothing written: drained at once.
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(device.waitDrained(10));
    EXPECT_LT(timer.elapsed(), 10);

    // Half a second of silence takes longer than 10 ms to play.
    std::vector<uint8_t> silence(48000 * 4 / 2, 0);
    int64_t written = 0;
    while (written < int64_t(silence.size()) && !device.isFull()) {
        const int64_t n = device.write(silence.data() + written, int64_t(silence.size()) - written);
        ASSERT_GE(n, 0);
        written += n;
    }
    timer.restart();
    EXPECT_FALSE(device.waitDrained(10));
    EXPECT_GE(timer.elapsed(), 9);

    // A pause asked for by another thread holds from the device's next call on its own thread.
    QThread::msleep(100);
    std::unique_ptr<QThread> other(QThread::create([&device] { device.setPaused(true); }));
    other->start();
    ASSERT_TRUE(other->wait(2000));
    device.serviceRequests();
    const int64_t before = device.processedUSecs();
    QThread::msleep(200);
    EXPECT_LE(device.processedUSecs() - before, 30'000) << "no sound plays while paused";

    // A restart asked for elsewhere starts the count again.
    other.reset(QThread::create([&device] { device.start(); }));
    other->start();
    ASSERT_TRUE(other->wait(2000));
    device.serviceRequests();
    EXPECT_LE(device.processedUSecs(), 30'000);
}

TEST(SoundPlayback, UnusualLayoutsPlayOrFallBackToPictureOnly)
{
    if (!useTestSoundServer())
        GTEST_SKIP() << "no sound server: run through scripts/test.sh";
    const struct {
        const char* name;
        QStringList audio; // output options for the audio track
        int rate;
    } cases[] = {
        {"mono-8k-s16", {"-ac", "1", "-c:a", "pcm_s16le"}, 8000},
        {"surround51-aac", {"-ac", "6", "-c:a", "aac"}, 48000},
        {"eight-channels-flac", {"-ac", "8", "-c:a", "flac"}, 48000},
        {"stereo-192k-s32", {"-ac", "2", "-c:a", "pcm_s32le"}, 192000},
        {"stereo-packed-f32", {"-ac", "2", "-c:a", "pcm_f32le"}, 44100},
        {"stereo-planar-vorbis", {"-ac", "2", "-c:a", "libvorbis"}, 44100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = fixtures::generate(
            QStringLiteral("sound-%1.mkv").arg(QLatin1String(c.name)),
            fixtures::indexedVideoSource(25) +
                QStringList{"-f", "lavfi", "-i",
                            QStringLiteral("sine=frequency=440:sample_rate=%1:duration=1").arg(c.rate), "-c:v",
                            "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"} +
                c.audio + QStringList{"-shortest"});
        if (path.isEmpty()) {
            ADD_FAILURE() << "fixture";
            continue;
        }
        PacketIndex index;
        Player player(&index);
        PlayerPrivate* d = PlayerPrivate::get(&player);
        LogCapture log;
        player.setUrl(path);
        player.load(0, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.loadingState() == Player::LOADED && player.currentPicture(); }, 20000));
        player.play();
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() >= 20; }, 10000)) << "the picture plays";
        bool sounded = false;
        {
            QMutexLocker locker(&d->workers.pointerMutex());
            sounded = d->workers.audio() && !d->workers.audio()->hasNoOutput() && d->workers.audio()->clock().isSet();
        }
        const bool fellBack = log.contains(QtWarningMsg, "playing without sound");
        EXPECT_TRUE(sounded || fellBack) << "sound plays, or the picture plays alone with a warning";
        std::printf("%s: %s\n", c.name, sounded ? "sound" : "picture only");
    }
}

TEST(SoundPlayback, SoundFollowsOnlyAtNormalSpeedInTimestampMode)
{
    if (!useTestSoundServer())
        GTEST_SKIP() << "no sound server: run through scripts/test.sh";
    PacketIndex index;
    Player player(&index);
    PlayerPrivate* d = PlayerPrivate::get(&player);
    player.setUrl(fixtures::path(fixtures::Media::IndexedH264WithAac));
    player.load(0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.loadingState() == Player::LOADED && player.currentPicture(); }, 20000));
    Clock* audioClock = nullptr;
    {
        QMutexLocker locker(&d->workers.pointerMutex());
        ASSERT_TRUE(d->workers.audio());
        audioClock = &d->workers.audio()->clock();
    }
    const auto soundLeads = [&] { return d->masterClock() == audioClock && audioClock->isSet(); };

    player.play();
    EXPECT_TRUE(QTest::qWaitFor(soundLeads, 3000)) << "normal speed: the sound's clock leads";
    player.setSpeed(2.0f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->masterClock() != audioClock && !audioClock->isSet(); }, 3000))
        << "another speed flushes the sound and the picture paces itself";
    player.setSpeed(1.0f);
    EXPECT_TRUE(QTest::qWaitFor(soundLeads, 3000)) << "back to normal the sound lines up and leads again";
    player.setPlaybackMode(Player::AVERAGE);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->masterClock() != audioClock; }, 3000))
        << "the average-rate mode keeps the sound silent";
    player.setPlaybackMode(Player::PTS);
    player.pause();
}

TEST(SoundPlayback, PlayingWithSoundEndsPausedAtTheRangeEnd)
{
    if (!useTestSoundServer())
        GTEST_SKIP() << "no sound server: run through scripts/test.sh";
    PacketIndex index;
    Player player(&index);
    player.setUrl(fixtures::path(fixtures::Media::IndexedH264WithAac));
    player.load(0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.loadingState() == Player::LOADED && player.currentPicture(); }, 20000));
    // The picture's decoder stops at frame 10 and keeps its queue full, so the sound's packets
    // stop coming too: playback must end there, paused, as it does without sound.
    player.setLastFrame(10);
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PLAYING; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PAUSED; }, 6000));
    EXPECT_EQ(player.frameNumber(), 10u);
    // Commands are carried out from there.
    player.seekFrame(5, Player::PRECISE);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() == 5; }, 5000));
    player.resetFrameRange();
    player.seekFrame(90, Player::PRECISE);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() == 90; }, 5000));
}

TEST(SoundPlayback, AfterAPreciseSeekWhilePlayingThePictureFollowsTheSoundAgain)
{
    if (!useTestSoundServer())
        GTEST_SKIP() << "no sound server: run through scripts/test.sh";
    const QString path = indexedClipWithSound();
    ASSERT_FALSE(path.isEmpty());
    PacketIndex index;
    Player player(&index);
    player.setUrl(path);
    player.load(0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.loadingState() == Player::LOADED && player.currentPicture(); }, 20000));
    player.setVolume(0.3f);
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() >= 25; }, 10000)); // a second of playing
    // The seek restarts the output: the pictures must go on at their pace, against the sound.
    player.seekFrame(120, Player::PRECISE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() >= 120; }, 5000));
    SoundGaps gaps(player, 300);
    const uint64_t before = player.frameNumber();
    QElapsedTimer fifty;
    fifty.start();
    const bool went = QTest::qWaitFor([&] { return player.frameNumber() >= before + 50; }, 10000);
    const qint64 took = fifty.elapsed();
    player.pause();
    ASSERT_TRUE(went) << "stalled at frame " << player.frameNumber();
    EXPECT_LE(took, 2500) << "50 pictures at 25 a second, no stall";
    ASSERT_GT(gaps.gapsMs.size(), 20u);
    EXPECT_LE(gaps.percentile90("after the seek"), 40.0);
}

// One video packet stamped 186 s away from its neighbours while the sound plays on: the
// sound's clock does not hold the picture back across the jump, and playing ends paused at
// the clip's end in about the clip's own time.
TEST(SoundPlayback, AWildPictureTimestampDoesNotHoldThePictureBackAndPlayingEnds)
{
    if (!useTestSoundServer())
        GTEST_SKIP() << "no sound server: run through scripts/test.sh";
    const QString path = fixtures::generate(
        "wild-timestamp-aac.ts",
        fixtures::indexedVideoSource(50) +
            QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx264", "-preset",
                        "veryfast", "-g", "12", "-bf", "0", "-pix_fmt", "yuv420p", "-threads", "1", "-bsf:v",
                        "setts=pts=if(eq(N\\,30)\\,PTS+186*90000\\,PTS)", "-c:a", "aac", "-shortest", "-f", "mpegts"});
    ASSERT_FALSE(path.isEmpty());
    PacketIndex index;
    Player player(&index);
    PlayerPrivate* d = PlayerPrivate::get(&player);
    player.setUrl(path);
    player.load(0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.loadingState() == Player::LOADED && player.currentPicture(); }, 20000));
    {
        QMutexLocker locker(&d->workers.pointerMutex());
        ASSERT_TRUE(d->workers.audio()) << "the clip's sound has a decoder";
    }
    ASSERT_EQ(player.lastFrameMax(), 49u);
    QElapsedTimer timer;
    timer.start();
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PLAYING; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PAUSED; }, 8000)) << "frame " << player.frameNumber();
    EXPECT_GE(timer.elapsed(), 1500); // paced by the sound, not rushed
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() == 48u; }, 2000)) << player.frameNumber();
}

// Damaged files with sound (seeded byte flips, near the end as well): each plays to its end
// at normal speed, the sound's clock pacing the pictures, and ends paused within a bound of
// the clip's own time.
TEST(SoundPlayback, DamagedFilesWithSoundEndPausedWithinABound)
{
    if (!useTestSoundServer())
        GTEST_SKIP() << "no sound server: run through scripts/test.sh";
    const QStringList sound = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2"};
    const QStringList h264 = {"-c:v", "libx264", "-preset", "veryfast", "-g", "12", "-bf", "2", "-pix_fmt", "yuv420p", "-threads", "1"};
    struct Case {
        const char* file;
        QStringList arguments;
        double share;
        double from;
    };
    const std::vector<Case> cases = {
        {"sound-flip.ts", h264 + QStringList{"-c:a", "aac", "-shortest", "-f", "mpegts"}, 0.002, 0.0},
        {"sound-flip.ts", h264 + QStringList{"-c:a", "aac", "-shortest", "-f", "mpegts"}, 0.005, 0.8},
        {"sound-flip.mkv", h264 + QStringList{"-c:a", "aac", "-shortest"}, 0.005, 0.8},
        {"sound-flip.webm", QStringList{"-c:v", "libvpx", "-g", "12", "-b:v", "300k", "-threads", "1", "-c:a", "libopus", "-shortest"}, 0.005, 0.8},
    };
    for (const Case& c : cases) {
        const QString clip = fixtures::generate(c.file, fixtures::indexedVideoSource(50) + sound + c.arguments);
        ASSERT_FALSE(clip.isEmpty());
        const QString path = fixtures::directory() + QStringLiteral("/flipped-%1-%2").arg(c.from).arg(c.file);
        if (!QFileInfo::exists(path)) {
            QFile in(clip);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            QByteArray bytes = in.readAll();
            QRandomGenerator generator(21);
            const qsizetype start = qsizetype(bytes.size() * c.from);
            for (qsizetype i = 0; i < std::max<qsizetype>(1, qsizetype((bytes.size() - start) * c.share)); ++i) {
                const qsizetype at = start + qsizetype(generator.bounded(quint32(bytes.size() - start)));
                bytes[at] = char(bytes[at] ^ (1 << generator.bounded(8)));
            }
            QSaveFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
            ASSERT_TRUE(out.commit());
        }
        SCOPED_TRACE(path.toStdString());
        PacketIndex index;
        Player player(&index);
        player.setUrl(path);
        player.load(0, 1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return player.loadingState() == Player::FAILED || (player.loadingState() == Player::LOADED && player.currentPicture()); },
            20000));
        if (player.loadingState() == Player::FAILED)
            continue; // refused with its message (the corpus test checks those)
        player.play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PLAYING; }, 3000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PAUSED; }, 8000)) << "frame " << player.frameNumber();
    }
}

} // namespace
