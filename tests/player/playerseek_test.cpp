#include "player/packetindex.h"
#include "utils/picturedata.h"
#include "filters/imagefilter.h"
#include "filters/motionvectorfilter.h"
#include "player/player.h"
#include "player/playerprivate.h"
#include "playersettle.h"
#include "player/videodecoderthread.h"

#include "fixtures.h"
#include "probetestsupport.h"

#include <QMetaProperty>
#include <QStringList>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
}

// Seeks, steps and the frame range through the player's commands, on a loaded clip of 100
// frames (GOP 12, B-frames) that carries its frame number in the pixels.

namespace {

class LoadedPlayer
{
public:
    explicit LoadedPlayer(const QString& path = fixtures::path(fixtures::Media::IndexedH264))
        : player(&index)
    {
        player.setUrl(path);
        player.load(0, -1);
        loaded = QTest::qWaitFor(
            [&] { return player.loadingState() == Player::LOADED && player.state() == Player::PAUSED && player.currentPicture(); },
            20000);
    }

    // The player comes to rest on frame n: property, published picture and pixels agree.
    ::testing::AssertionResult settlesOn(int64_t n)
    {
        const bool reached = QTest::qWaitFor(
            [&] {
                const PictureDataPtr picture = player.currentPicture();
                return player.frameNumber() == static_cast<uint64_t>(n) && picture && picture->frameNumber == n;
            },
            10000);
        const PictureDataPtr picture = player.currentPicture();
        if (!reached || !picture)
            return ::testing::AssertionFailure() << "expected frame " << n << ", frameNumber " << player.frameNumber();
        const int pixels = fixtures::readFrameIndex(picture->source.get());
        if (pixels != n)
            return ::testing::AssertionFailure() << "frame " << n << " shows " << pixels;
        return ::testing::AssertionSuccess();
    }
    // Seeks begun in the open input, once every command sent so far has been handled.
    uint64_t seeks()
    {
        EXPECT_TRUE(playertest::settled(player));
        return PlayerPrivate::get(&player)->counters.seeks.load();
    }
    // Nothing moves: every command sent so far has been handled, none began a seek since
    // `seeksBefore` was read, and the picture is frame n.
    ::testing::AssertionResult staysOn(int64_t n, uint64_t seeksBefore)
    {
        if (!playertest::settled(player))
            return ::testing::AssertionFailure() << "commands not handled";
        if (const uint64_t now = PlayerPrivate::get(&player)->counters.seeks.load(); now != seeksBefore)
            return ::testing::AssertionFailure() << now - seeksBefore << " seeks began";
        return settlesOn(n);
    }
    // The frame the last step that moved aimed for, once every command sent has been handled.
    int64_t stepTarget()
    {
        EXPECT_TRUE(playertest::settled(player));
        return PlayerPrivate::get(&player)->counters.lastStepTarget.load();
    }

    PacketIndex index;
    Player player;
    bool loaded = false;
};

// Holds the thread that arrives at it, once armed (for one frame, or for any arrival), until
// the test releases it. The limit only
// ends a hold that something waits behind: a getter stuck behind the held thread lets it pass
// that way, and the release then reports the hold as not kept.
class ThreadHold
{
public:
    void arm(int64_t frame = -1)
    {
        std::lock_guard lock(m_mutex);
        m_armed = true;
        m_target = frame;
    }
    // On the held thread; does nothing unless armed for this frame.
    void arrive(int64_t frame = -1)
    {
        std::unique_lock lock(m_mutex);
        if (!m_armed || (m_target >= 0 && frame != m_target))
            return;
        m_armed = false;
        m_held = true;
        m_frame = frame;
        m_changed.notify_all();
        if (!m_changed.wait_for(lock, kLimit, [this] { return m_released; }))
            m_outlived = true;
        m_held = false;
        m_released = false;
    }
    bool waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kLimit, [this] { return m_held; });
    }
    int64_t heldFrame() const
    {
        std::lock_guard lock(m_mutex);
        return m_frame;
    }
    // True when the thread was still held by the test, not let go by the limit.
    bool release()
    {
        std::lock_guard lock(m_mutex);
        const bool kept = m_held && !m_outlived;
        m_released = m_held;
        m_outlived = false;
        m_changed.notify_all();
        return kept;
    }

private:
    static constexpr std::chrono::seconds kLimit{30};
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;    // guarded by m_mutex
    bool m_held = false;     // guarded by m_mutex
    bool m_released = false; // guarded by m_mutex
    bool m_outlived = false; // guarded by m_mutex
    int64_t m_target = -1;   // guarded by m_mutex
    int64_t m_frame = -1;    // guarded by m_mutex
};

// A pre-filter of any format that passes pictures through, held at its hold once that is armed.
class HoldingFilter : public ImageFilter
{
public:
    explicit HoldingFilter(ThreadHold& hold)
        : ImageFilter(u"holding", ImageFilter::DEINTERLACE)
        , m_hold(hold)
    {
        setPixelFormat(-1);
    }
    QList<FilterParameter*> parameters() const override { return {}; }
    FilterStage stage() const override { return PRE_FILTERING; }
    QList<int> supportedPixelFormats() const override { return {-1}; }
    QJsonObject paramsToJson() const override { return {}; }
    bool paramsFromJson(const QJsonObject&) override { return true; }
    PictureData process(const PictureData& in) override
    {
        m_hold.arrive(in.frameNumber);
        return in;
    }

private:
    ThreadHold& m_hold;
};

// Reads every property of the player once.
int readEveryProperty(const Player& player)
{
    const QMetaObject* meta = player.metaObject();
    int read = 0;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        read += meta->property(i).read(&player).isValid() ? 1 : 0;
    return read;
}

} // namespace

TEST(PlayerSeek, PropertyGettersAnswerWhileTheEngineIsHeldInALoadAndAPreciseSeek)
{
    // The getters never wait for the engine: with the demuxer thread held in the middle of a
    // load, and the display thread held on the picture of a precise seek, every property
    // reads on this thread while the hold stands.
    PacketIndex index;
    Player player(&index);
    const int propertyCount = player.metaObject()->propertyCount() - player.metaObject()->propertyOffset();
    ThreadHold loadHold;
    QObject context;
    // The open announces the duration once its workers run and the index parse is asked for.
    QObject::connect(&player, &Player::durationChanged, &context, [&] { loadHold.arrive(); }, Qt::DirectConnection);
    ThreadHold displayHold;
    player.setFilters({std::make_shared<HoldingFilter>(displayHold)});
    player.setUrl(fixtures::path(fixtures::Media::IndexedH264WithAac));
    loadHold.arm();
    player.load(0, 1);
    ASSERT_TRUE(loadHold.waitUntilHeld());
    EXPECT_EQ(player.loadingState(), Player::LOADING);
    EXPECT_EQ(readEveryProperty(player), propertyCount);
    EXPECT_TRUE(loadHold.release()) << "a getter waited for the demuxer thread";
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.loadingState() == Player::LOADED && player.currentPicture(); }, 20000));

    for (const uint64_t n : {97u, 3u, 50u}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(playertest::settled(player));
        displayHold.arm(int64_t(n));
        player.seekFrame(int(n), Player::PRECISE);
        ASSERT_TRUE(displayHold.waitUntilHeld());
        EXPECT_EQ(displayHold.heldFrame(), int64_t(n));
        EXPECT_EQ(readEveryProperty(player), propertyCount);
        EXPECT_TRUE(displayHold.release()) << "a getter waited for the display thread";
        const auto settled = [&] {
            const PictureDataPtr picture = player.currentPicture();
            return player.frameNumber() == n && picture && picture->frameNumber == int64_t(n);
        };
        EXPECT_TRUE(QTest::qWaitFor(settled, 10000));
    }
}

TEST(PlayerSeek, AStepWhileLoadingStillShowsTheFirstFrame)
{
    // The step pauses the player before the index knows any frame; the loaded player must
    // still show its first picture.
    PacketIndex index;
    Player player(&index);
    player.setUrl(fixtures::path(fixtures::Media::IndexedH264));
    player.load(0, -1);
    player.nextFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.loadingState() == Player::LOADED; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentPicture() != nullptr; }, 10000));
    EXPECT_EQ(player.currentPicture()->frameNumber, 0);
    EXPECT_EQ(fixtures::readFrameIndex(player.currentPicture()->source.get()), 0);
    EXPECT_EQ(player.state(), Player::PAUSED);
}

TEST(PlayerSeek, AFrameWithoutATimestampIsNotSought)
{
    LoadedPlayer p;
    ASSERT_TRUE(p.loaded);
    Player& player = p.player;
    player.seekFrame(40, Player::PRECISE);
    ASSERT_TRUE(p.settlesOn(40));
    const uint64_t seeks = p.seeks();
    player.seekFrame(100, Player::PRECISE); // one past the last frame
    EXPECT_TRUE(p.staysOn(40, seeks));
    EXPECT_EQ(PlayerPrivate::get(&player)->counters.lastSeekFrame.load(), 100);
    EXPECT_EQ(player.state(), Player::PAUSED);
}

TEST(PlayerSeek, StepsAndSeeksShowTheirFramesWithinTheRange)
{
    LoadedPlayer p;
    ASSERT_TRUE(p.loaded);
    Player& player = p.player;
    ASSERT_TRUE(p.settlesOn(0));
    EXPECT_EQ(player.lastFrame(), 99u);

    player.seekFrame(37, Player::PRECISE);
    EXPECT_TRUE(p.settlesOn(37));
    player.nextFrame();
    EXPECT_TRUE(p.settlesOn(38));
    player.previousFrame();
    player.previousFrame();
    EXPECT_TRUE(p.settlesOn(36)); // back over the keyframe at 36
    player.previousFrame();
    EXPECT_TRUE(p.settlesOn(35));

    // The ends of the track: a step beyond does nothing but pause.
    player.seekFrame(0, Player::PRECISE);
    EXPECT_TRUE(p.settlesOn(0));
    uint64_t seeks = p.seeks();
    player.previousFrame();
    EXPECT_TRUE(p.staysOn(0, seeks));
    player.seekFrame(99, Player::PRECISE);
    EXPECT_TRUE(p.settlesOn(99));
    seeks = p.seeks();
    player.nextFrame();
    EXPECT_TRUE(p.staysOn(99, seeks));
    player.previousFrame();
    EXPECT_TRUE(p.settlesOn(98));

    // A first frame beyond the position moves there; steps and seeks stay inside the range.
    player.seekFrame(10, Player::PRECISE);
    EXPECT_TRUE(p.settlesOn(10));
    player.setFirstFrame(20);
    EXPECT_TRUE(p.settlesOn(20));
    EXPECT_EQ(player.firstFrame(), 20u);
    seeks = p.seeks();
    player.previousFrame();
    EXPECT_TRUE(p.staysOn(20, seeks));
    player.seekFrame(5, Player::PRECISE);
    EXPECT_TRUE(p.settlesOn(20));
    seeks = p.seeks();
    player.setLastFrame(50);
    EXPECT_TRUE(p.staysOn(20, seeks)); // the position is inside: no seek
    player.seekFrame(80, Player::PRECISE);
    EXPECT_TRUE(p.settlesOn(50));
    seeks = p.seeks();
    player.nextFrame();
    EXPECT_TRUE(p.staysOn(50, seeks));
    player.setLastFrame(45); // below the position: moves there
    EXPECT_TRUE(p.settlesOn(45));

    // After a reset the last frame of the track is reachable again.
    player.resetFrameRange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.firstFrame() == 0u && player.lastFrame() == 99u; }, 5000));
    player.seekFrame(99, Player::PRECISE);
    EXPECT_TRUE(p.settlesOn(99));
    player.seekFrame(3, Player::PRECISE);
    EXPECT_TRUE(p.settlesOn(3));
}

TEST(PlayerSeek, StepsArrivingWhileAnEarlierStepIsUnderWayAllCount)
{
    // Each step is sent a moment after the one before, so most reach the demuxer while the
    // earlier step's seek is still decoding and the screen still shows the older frame.
    LoadedPlayer p;
    ASSERT_TRUE(p.loaded);
    Player& player = p.player;
    player.seekFrame(40, Player::PRECISE);
    ASSERT_TRUE(p.settlesOn(40));
    // Each step reaches the demuxer after the one before was handled (so they do not join in
    // the queue), mostly before that step's picture is shown.
    for (int i = 0; i < 6; ++i) {
        player.previousFrame();
        ASSERT_TRUE(playertest::settled(player));
    }
    EXPECT_TRUE(p.settlesOn(34)); // back over the keyframe at 36
    EXPECT_TRUE(p.staysOn(34, p.seeks()));
    for (int i = 0; i < 4; ++i) {
        player.nextFrame();
        ASSERT_TRUE(playertest::settled(player));
    }
    EXPECT_TRUE(p.settlesOn(38));
    // Other commands forget where the steps were heading: a seek, then a step from there.
    player.seekFrame(70, Player::PRECISE);
    player.nextFrame();
    EXPECT_TRUE(p.settlesOn(71));
}

TEST(PlayerSeek, FastAndTimestampSeeksWhilePaused)
{
    LoadedPlayer p;
    ASSERT_TRUE(p.loaded);
    Player& player = p.player;
    // FAST while paused shows the keyframe the index records for the frame (GOP 12).
    player.seekFrame(30, Player::FAST);
    EXPECT_TRUE(p.settlesOn(24));
    player.seekFrame(36, Player::FAST); // a keyframe's record names the one before
    EXPECT_TRUE(p.settlesOn(24));
    // A timestamp between two frames lands on the earlier one.
    const int64_t pts40 = *p.index.ptsForFrame(40);
    const int64_t pts41 = *p.index.ptsForFrame(41);
    player.seekPts((pts40 + pts41) / 2);
    EXPECT_TRUE(p.settlesOn(40));
    player.seekTime(std::chrono::milliseconds(2000)); // 25 fps
    EXPECT_TRUE(p.settlesOn(50));
}

TEST(PlayerSeek, StepsOnEveryIndexedClipShowTheirFramesUpToTheLast)
{
    // Through the player's own commands: a precise seek to each frame on either side of every
    // keyframe and at both ends, then +1, -1, -1 from there. The last frames leave the decoder
    // only when it is drained at the end of the file.
    for (const probetest::SeekFixture& clip : probetest::seekFixtures()) {
        SCOPED_TRACE(clip.name);
        LoadedPlayer p(clip.file());
        ASSERT_TRUE(p.loaded);
        Player& player = p.player;
        const int64_t first = static_cast<int64_t>(player.firstFrame());
        const int64_t last = static_cast<int64_t>(player.lastFrame());
        ASSERT_EQ(last + 1, static_cast<int64_t>(p.index.framesCount()));
        std::set<int64_t> positions = {first, first + 1, last - 1, last};
        for (const int64_t key : probetest::keyframeNumbers(p.index))
            for (const int64_t n : {key - 1, key})
                if (n >= first && n <= last)
                    positions.insert(n);
        int wrong = 0;
        for (const int64_t n : positions) {
            SCOPED_TRACE(n);
            player.seekFrame(static_cast<int>(n), Player::PRECISE);
            ::testing::AssertionResult ok = p.settlesOn(n);
            int64_t at = n;
            for (const int step : {+1, -1, -1}) {
                if (!ok)
                    break;
                const uint64_t seeks = p.seeks();
                if (step > 0)
                    player.nextFrame();
                else
                    player.previousFrame();
                const int64_t next = std::clamp<int64_t>(at + step, first, last);
                // A step at an end does nothing; let it pass before the next, which would
                // otherwise join it while queued and cancel out.
                ok = next == at ? p.staysOn(at, seeks) : p.settlesOn(next);
                at = next;
                if (!ok)
                    ok << " after step " << step;
            }
            EXPECT_TRUE(ok);
            if (!ok && ++wrong > 3)
                break;
        }
    }
}

TEST(PlayerSeek, AStepRightAfterATimestampOrFastSeekCountsFromTheFrameSought)
{
    // The step is queued behind the seek, so it runs before this thread has taken the
    // seek's picture: it must count from where the seek went, not from the older frame.
    LoadedPlayer p;
    ASSERT_TRUE(p.loaded);
    Player& player = p.player;
    ASSERT_TRUE(p.settlesOn(0));
    const int64_t pts40 = *p.index.ptsForFrame(40);
    const int64_t pts41 = *p.index.ptsForFrame(41);
    player.seekPts((pts40 + pts41) / 2);
    player.nextFrame();
    EXPECT_TRUE(p.settlesOn(41));
    player.seekFrame(30, Player::FAST); // shows the keyframe at 24
    player.previousFrame();
    EXPECT_TRUE(p.settlesOn(23));
    player.seekTime(std::chrono::milliseconds(2000)); // frame 50 at 25 fps
    player.nextFrame();
    player.nextFrame();
    EXPECT_TRUE(p.settlesOn(52));
}

TEST(PlayerSeek, AStepWhilePlayingPausesOnTheNextFrame)
{
    LoadedPlayer p;
    ASSERT_TRUE(p.loaded);
    Player& player = p.player;
    player.setSpeed(0.25f);
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PLAYING && player.frameNumber() >= 2; }, 10000));
    player.nextFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PAUSED; }, 5000));
    const int64_t after = p.stepTarget(); // the step's picture follows the pause
    EXPECT_TRUE(p.settlesOn(after));
    EXPECT_TRUE(p.staysOn(after, p.seeks()));
    player.previousFrame();
    EXPECT_TRUE(p.settlesOn(after - 1));
    // Fast seek while playing goes on playing from the keyframe found.
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PLAYING; }, 5000));
    player.seekFrame(60, Player::FAST);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() >= 60 && player.frameNumber() < 70; }, 10000));
    player.pause();
}

TEST(PlayerSeek, AStepAfterPlayingOnFromAPreciseSeekCountsFromThePictureShown)
{
    LoadedPlayer p;
    ASSERT_TRUE(p.loaded);
    Player& player = p.player;
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PLAYING; }, 5000));
    player.seekFrame(20, Player::PRECISE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() >= 30 && player.frameNumber() < 90; }, 10000));
    player.nextFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PAUSED; }, 5000));
    const int64_t after = p.stepTarget(); // the step's picture follows the pause
    EXPECT_GT(after, 30); // not 21, one past the frame sought long ago
    EXPECT_TRUE(p.settlesOn(after));
    EXPECT_TRUE(p.staysOn(after, p.seeks()));
}

TEST(PlayerSeek, APreciseSeekToTheLastFrameWhilePlayingEndsPausedThere)
{
    LoadedPlayer p;
    ASSERT_TRUE(p.loaded);
    Player& player = p.player;
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PLAYING && player.frameNumber() >= 1; }, 10000));
    player.seekFrame(99, Player::PRECISE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PAUSED; }, 10000));
    EXPECT_TRUE(p.settlesOn(99));
    // Playing on from the end stops there again; a step back still works.
    player.play();
    ASSERT_TRUE(playertest::settled(player));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PAUSED; }, 10000));
    EXPECT_TRUE(p.settlesOn(99));
    player.previousFrame();
    EXPECT_TRUE(p.settlesOn(98));
}

TEST(PlayerSeek, PlayingFollowsTheFrameRange)
{
    LoadedPlayer p;
    ASSERT_TRUE(p.loaded);
    Player& player = p.player;
    player.setFirstFrame(20);
    player.setLastFrame(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.firstFrame() == 20u && player.lastFrame() == 50u; }, 5000));
    ASSERT_TRUE(p.settlesOn(20)); // the position was before the new first frame
    player.seekFrame(44, Player::PRECISE);
    ASSERT_TRUE(p.settlesOn(44));
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PLAYING; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PAUSED; }, 10000));
    EXPECT_TRUE(p.settlesOn(50));
    // A fast seek past the end while playing is held to the range: it plays up to its end.
    player.seekFrame(30, Player::PRECISE);
    ASSERT_TRUE(p.settlesOn(30));
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PLAYING; }, 5000));
    player.seekFrame(80, Player::FAST);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PAUSED; }, 10000));
    EXPECT_TRUE(p.settlesOn(50));
}

TEST(PlayerSeek, SpeedModeVolumeAndMuteChangeWhilePlaying)
{
    LoadedPlayer p;
    ASSERT_TRUE(p.loaded);
    Player& player = p.player;
    // Received on this thread (queued from the demuxer thread), so the test reads them safely.
    QObject receiver;
    QList<float> speeds;
    int modes = 0;
    QObject::connect(&player, &Player::speedChanged, &receiver, [&](float speed) { speeds << speed; });
    QObject::connect(&player, &Player::playbackModeChanged, &receiver, [&] { ++modes; });
    QStringList sound;
    QObject::connect(&player, &Player::volumeChanged, &receiver, [&](float v) { sound << QString("volume:%1").arg(v); });
    QObject::connect(&player, &Player::mutedChanged, &receiver, [&](bool m) { sound << QString("muted:%1").arg(m); });
    player.setSpeed(0.5f);
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PLAYING && player.frameNumber() >= 1; }, 10000));
    player.incrementSpeed(1);
    player.setPlaybackMode(Player::AVERAGE);
    player.setPlaybackMode(Player::AVERAGE); // unchanged: flushed and announced all the same
    ASSERT_TRUE(QTest::qWaitFor([&] { return modes == 2; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return speeds.count() >= 2; }, 5000));
    EXPECT_FLOAT_EQ(speeds.last(), 0.75f);
    EXPECT_EQ(player.playbackMode(), Player::AVERAGE);
    player.setVolume(0.25f);
    player.toggleMute();
    player.incrementVolume(1); // unmutes
    player.setMuted(false);    // unchanged: nothing
    ASSERT_TRUE(playertest::settled(player)); // and nothing more was announced
    EXPECT_EQ(sound, (QStringList{"volume:0.25", "muted:1", "volume:0.25", "muted:0", "volume:0.35"}));
    // Playback goes on after the flushes, each picture numbered as what it shows.
    const uint64_t before = player.frameNumber();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() > before + 3; }, 10000));
    const PictureDataPtr picture = player.currentPicture();
    ASSERT_TRUE(picture && picture->source);
    EXPECT_EQ(fixtures::readFrameIndex(picture->source.get()), picture->frameNumber);
    EXPECT_EQ(player.state(), Player::PLAYING);
    player.pause();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PAUSED; }, 5000));
}

TEST(PlayerSeek, AModeChangeWhilePausedKeepsThePictureForFilterEdits)
{
    LoadedPlayer p;
    ASSERT_TRUE(p.loaded);
    Player& player = p.player;
    player.seekFrame(40, Player::PRECISE);
    ASSERT_TRUE(p.settlesOn(40));
    player.setPlaybackMode(Player::AVERAGE);
    ASSERT_TRUE(playertest::settled(player));
    EXPECT_EQ(player.playbackMode(), Player::AVERAGE);
    EXPECT_TRUE(p.settlesOn(40));
    // A new filter chain redraws the paused picture (announced on this thread).
    int shown = 0;
    QObject::connect(&player, &Player::imageReady, &player, [&shown] { ++shown; }, Qt::QueuedConnection);
    player.setFilters({});
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown > 0; }, 3000));
    EXPECT_TRUE(p.settlesOn(40));
}

// What the decoder attached to the shown picture: motion vectors, encoding parameters.
std::pair<bool, bool> sideDataShown(const Player& player)
{
    const PictureDataPtr picture = player.currentPicture();
    if (!picture || !picture->source)
        return {false, false};
    return {av_frame_get_side_data(picture->source.get(), AV_FRAME_DATA_MOTION_VECTORS) != nullptr,
            av_frame_get_side_data(picture->source.get(), AV_FRAME_DATA_VIDEO_ENC_PARAMS) != nullptr};
}

TEST(PlayerSeek, TheDecoderRunsSliceThreadsAndExportsMotionVectorsOnlyWhileAFilterShowsThem)
{
    LoadedPlayer p;
    ASSERT_TRUE(p.loaded);
    Player& player = p.player;
    PlayerPrivate* d = PlayerPrivate::get(&player);
    // Read from the GUI thread: the decoder lives until the player closes, which only this
    // thread asks for.
    const VideoDecoderThread* decoder = d->workers.video();
    ASSERT_TRUE(decoder);
    const bool manyCores = QThread::idealThreadCount() > 1;
    EXPECT_FALSE(decoder->openedForExactMotionVectors());
    EXPECT_EQ(decoder->frameThreaded(), manyCores);
    player.seekFrame(30, Player::PRECISE);
    ASSERT_TRUE(p.settlesOn(30));
    EXPECT_EQ(sideDataShown(player), std::make_pair(false, false)) << "nobody reads them";

    player.setFilters({std::make_shared<MotionVectorFilter>()});
    EXPECT_TRUE(QTest::qWaitFor([&] { return decoder->openedForExactMotionVectors(); }, 5000));
    EXPECT_FALSE(decoder->frameThreaded());
    EXPECT_TRUE(p.settlesOn(30)) << "the shown picture is decoded again";
    player.nextFrame();
    EXPECT_TRUE(p.settlesOn(31));
    // Frame 31 of the clip (GOP 12) is predicted: it has motion vectors.
    EXPECT_EQ(sideDataShown(player), std::make_pair(true, true));

    player.setFilters({});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !decoder->openedForExactMotionVectors(); }, 5000));
    EXPECT_EQ(decoder->frameThreaded(), manyCores);
    EXPECT_TRUE(p.settlesOn(31));
    player.nextFrame();
    EXPECT_TRUE(p.settlesOn(32));
    EXPECT_EQ(sideDataShown(player), std::make_pair(false, false));
}

