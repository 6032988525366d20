#include "player/avframequeue.h"
#include "player/packetindex.h"
#include "utils/picturedata.h"
#include "player/player.h"
#include "player/playerprivate.h"
#include "player/seekfeeder.h"
#include "player/videodecoderthread.h"
#include "player/videodisplaythread.h"

#include "fixtures.h"
#include "logcapture.h"
#include "probetestsupport.h"

#include <QDebug>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <vector>

// Frame-exact seeking on real media: the video decoder and display thread run as in the
// player, paused; the test thread plays the demuxer and carries out the seeks the player's
// handlers make. Every clip carries its frame number in the pixels.

namespace {

class SeekRig
{
public:
    explicit SeekRig(const QString& path)
        : player(&index)
        , d(PlayerPrivate::get(&player))
        , frames(std::make_shared<AVFrameQueue>())
        , display(d->displayEnvironment(), frames)
        , decoder(frames, [this] { display.flush(); }, false)
    {
        input = openInput(path);
        if (!input)
            return;
        stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream < 0)
            return;
        index.parse(path, stream);
        if (!QTest::qWaitFor([&] { return index.state() == AsyncModel::DONE; }, 30000))
            return;
        AVStream* video = input->streams[stream];
        opened = decoder.open(video) && display.open(video);
        if (!opened)
            return;
        // The player is paused: only seek targets make the threads work.
        decoder.setPaused(true);
        display.setPaused(true);
        display.setClockSpeed(1000.0f);
        decoder.start();
        display.start();
    }
    ~SeekRig()
    {
        display.stop();
        decoder.stop();
        display.wait();
        decoder.wait();
    }

    int64_t framesCount() const { return static_cast<int64_t>(index.framesCount()); }

    // The player's precise seek: decodes up to the picture and returns the picture published
    // after it (null when none came).
    PictureDataPtr seekPrecise(int64_t pts, bool toKeyframe, int skip)
    {
        const PictureDataPtr before = display.currentPicture();
        SeekFeeder feeder({input.get(), stream, -1, &decoder, nullptr},
                          [this](int64_t p) { return index.keyframePtsForPts(p); }, [] { return true; });
        lastResult = feeder.seekPrecise(pts, toKeyframe, skip, decoder.interlaced(), [this] { decoder.flush(); });
        if (lastResult != SeekFeeder::Result::Done) {
            qWarning() << "the seek ended with result" << static_cast<int>(lastResult);
            return nullptr;
        }
        PictureDataPtr shown;
        const bool published = QTest::qWaitFor(
            [&] {
                display.takeLatestPicture();
                shown = display.currentPicture();
                return shown && shown != before;
            },
            10000);
        if (!published)
            qWarning() << "no new picture within 10 s";
        return shown != before ? shown : nullptr;
    }
    // A precise seek to a frame number, as the player makes it for a seek or a step.
    PictureDataPtr seekToFrame(int64_t frame)
    {
        const std::optional<int64_t> pts = index.ptsForFrame(frame);
        if (!pts)
            return nullptr;
        return seekPrecise(*pts, false, index.samePtsCountForFrame(frame));
    }

    PacketIndex index;
    Player player;
    PlayerPrivate* d;
    std::shared_ptr<AVFrameQueue> frames;
    VideoDisplayThread display;
    VideoDecoderThread decoder;
    AVFormatInputPtr input;
    int stream = -1;
    bool opened = false;
    SeekFeeder::Result lastResult = SeekFeeder::Result::Done;
};

// The picture is frame n, by its number and by its pixels.
::testing::AssertionResult shows(const PictureDataPtr& picture, int64_t n)
{
    if (!picture)
        return ::testing::AssertionFailure() << "no picture for frame " << n;
    if (!picture->source)
        return ::testing::AssertionFailure() << "picture without source frame for frame " << n;
    const int pixels = fixtures::readFrameIndex(picture->source.get());
    if (picture->frameNumber != n || pixels != n)
        return ::testing::AssertionFailure()
               << "asked for frame " << n << ", got frameNumber " << picture->frameNumber << " showing " << pixels;
    // Decoded without its references (a leading picture decoded from its own keyframe) the
    // picture may still look right; the decoder says so.
    if ((picture->source->flags & AV_FRAME_FLAG_CORRUPT) || picture->source->decode_error_flags)
        return ::testing::AssertionFailure() << "frame " << n << " decoded with missing references";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(PreciseSeek, EveryFrameInShuffledOrderShowsExactlyThatFrame)
{
    for (const probetest::SeekFixture& clip : probetest::seekFixtures()) {
        SCOPED_TRACE(clip.name);
        SeekRig rig(clip.file());
        ASSERT_TRUE(rig.opened);
        EXPECT_EQ(rig.decoder.interlaced(), clip.interlaced);
        const int64_t count = rig.framesCount();
        ASSERT_GE(count, 40);
        std::vector<int64_t> order(static_cast<size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), std::mt19937(20240611));
        int wrong = 0;
        for (const int64_t n : order) {
            const ::testing::AssertionResult ok = shows(rig.seekToFrame(n), n);
            EXPECT_TRUE(ok);
            if (!ok && ++wrong > 5)
                break;
        }
    }
}

TEST(PreciseSeek, StepsForwardAndBackwardAcrossGroupBoundaries)
{
    for (const probetest::SeekFixture& clip : probetest::seekFixtures()) {
        SCOPED_TRACE(clip.name);
        SeekRig rig(clip.file());
        ASSERT_TRUE(rig.opened);
        const int64_t last = rig.framesCount() - 1;
        std::set<int64_t> positions = {0, 1, last - 1, last};
        for (const int64_t key : probetest::keyframeNumbers(rig.index))
            for (const int64_t n : {key - 1, key, key + 1})
                if (n >= 0 && n <= last)
                    positions.insert(n);
        for (const int64_t n : positions) {
            SCOPED_TRACE(n);
            ASSERT_TRUE(shows(rig.seekToFrame(n), n));
            // +1, then back over the start, then -1 again: each step lands on its frame.
            for (const int64_t step : {+1, -1, -1}) {
                const int64_t shownNow = rig.display.currentPicture()->frameNumber;
                const int64_t target = std::clamp<int64_t>(shownNow + step, 0, last);
                if (target == shownNow)
                    continue;
                EXPECT_TRUE(shows(rig.seekToFrame(target), target)) << "step " << step << " from " << shownNow;
            }
        }
    }
}

TEST(PreciseSeek, LastFramesAreShownFromTheDecoderDelay)
{
    // With B-frames the last pictures leave the decoder only when it is drained at the end of
    // the file; the seek drains it instead of dropping the target.
    for (const probetest::SeekFixture& clip : probetest::seekFixtures()) {
        SCOPED_TRACE(clip.name);
        SeekRig rig(clip.file());
        ASSERT_TRUE(rig.opened);
        const int64_t last = rig.framesCount() - 1;
        for (const int64_t n : {last, last - 1, last - 2, last})
            EXPECT_TRUE(shows(rig.seekToFrame(n), n));
        EXPECT_FALSE(rig.decoder.hasSeekTarget());
    }
}

TEST(PreciseSeek, TransportStreamSeeksFurtherBackWhenTheContainerLandsPastTheKeyframe)
{
    LogCapture log;
    SeekRig rig(probetest::transportStream());
    ASSERT_TRUE(rig.opened);
    EXPECT_TRUE(shows(rig.seekToFrame(30), 30));
    EXPECT_TRUE(log.containsSubstring(QtDebugMsg, "read position past keyframe"));
}

TEST(PreciseSeek, ToKeyframeShowsTheKeyframeTheIndexRecords)
{
    SeekRig rig(fixtures::path(fixtures::Media::IndexedH264));
    ASSERT_TRUE(rig.opened);
    for (const int64_t n : {30, 35, 36, 37, 0}) {
        SCOPED_TRACE(n);
        const int64_t pts = *rig.index.ptsForFrame(n);
        const int64_t key = *rig.index.frameForPts(*rig.index.keyframePtsForPts(pts));
        EXPECT_LE(key, n);
        EXPECT_TRUE(shows(rig.seekPrecise(pts, true, 0), key));
    }
}

TEST(PreciseSeek, TheSecondOfTwoFramesSharingATimestampIsReachedByItsSkipCount)
{
    SeekRig rig(probetest::equalPtsClip());
    ASSERT_TRUE(rig.opened);
    const int64_t shared = *rig.index.ptsForFrame(1);
    ASSERT_EQ(rig.index.ptsForFrame(2), shared);
    EXPECT_TRUE(shows(rig.seekPrecise(shared, false, 1), 2));
    EXPECT_TRUE(shows(rig.seekPrecise(shared, false, 0), 1));
}

TEST(PreciseSeek, ARefusedContainerSeekFlushesNothing)
{
    LogCapture log;
    SeekRig rig(fixtures::path(fixtures::Media::IndexedH264));
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(shows(rig.seekToFrame(20), 20));
    // A timestamp the index does not know has no keyframe to start from.
    EXPECT_EQ(rig.seekPrecise(123456789, false, 0), nullptr);
    EXPECT_EQ(rig.lastResult, SeekFeeder::Result::NoKeyframe);
    EXPECT_EQ(rig.display.currentPicture()->frameNumber, 20);
}
