/*
 * Drives a Player through one shared DeinterlaceFilter on the indexed interlaced clip.
 * DeinterlacedPlayer loads the clip and waits up to 20 s until the player is loaded, paused and
 * holding a picture. isFrame checks a picture's number, its pts against the PacketIndex, that its
 * source is interlaced while its output is not, and the frame index drawn into its pixels.
 * settlesOn waits until the player and its current picture agree on a frame, then checks it.
 */
#include "filters/deinterlacefilter.h"
#include "utils/picturedata.h"
#include "player/packetindex.h"
#include "player/player.h"

#include "fixtures.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

// The deinterlacer in the real player on the interlaced indexed clip: every picture published
// for frame k carries k's number and timestamp and shows frame k, whether it was reached by
// playing, by a precise seek or by a step, the first and the last frame included.

namespace {

// The tests treat kFrames - 1 as the clip's last frame.
constexpr int kFrames = 50;

class DeinterlacedPlayer
{
public:
    DeinterlacedPlayer()
        : player(&index)
    {
        filter->setPixelFormat(AV_PIX_FMT_YUV420P);
        player.setFilters({filter});
        player.setUrl(fixtures::path(fixtures::Media::IndexedInterlaced));
        player.load(0, -1);
        loaded = QTest::qWaitFor(
            [&] { return player.loadingState() == Player::LOADED && player.state() == Player::PAUSED && player.currentPicture(); },
            20000);
    }

    // What a published picture must be for frame n.
    ::testing::AssertionResult isFrame(const PictureDataPtr& picture, int64_t n) const
    {
        if (!picture || !picture->frame || !picture->source)
            return ::testing::AssertionFailure() << "no picture for frame " << n;
        if (picture->frameNumber != n)
            return ::testing::AssertionFailure() << "frame " << n << " published as " << picture->frameNumber;
        if (picture->pts != index.ptsForFrame(n))
            return ::testing::AssertionFailure() << "frame " << n << " carries pts " << picture->pts;
        // An interlaced source with a progressive output is what shows the filter actually ran.
        if (!picture->source->interlaced_frame || picture->frame->interlaced_frame)
            return ::testing::AssertionFailure() << "frame " << n << " was not deinterlaced";
        const int shown = fixtures::readFrameIndex(picture->frame.get());
        if (shown != n)
            return ::testing::AssertionFailure() << "frame " << n << " shows frame " << shown;
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult settlesOn(int64_t n)
    {
        (void)QTest::qWaitFor(
            [&] {
                const PictureDataPtr picture = player.currentPicture();
                // Both the player's counter and the picture's own number must match, so the check
                // does not run on a picture left from the frame before.
                return player.frameNumber() == uint64_t(n) && picture && picture->frameNumber == n;
            },
            10000);
        return isFrame(player.currentPicture(), n);
    }

    std::shared_ptr<DeinterlaceFilter> filter = std::make_shared<DeinterlaceFilter>();
    // Declared before player, which is constructed with its address.
    PacketIndex index;
    Player player;
    bool loaded = false;
};

TEST(DeinterlacePlayback, StepsAndPreciseSeeksShowTheirOwnFrames)
{
    DeinterlacedPlayer p;
    ASSERT_TRUE(p.loaded);
    EXPECT_TRUE(p.settlesOn(0));
    for (int k = 1; k <= 3; ++k) {
        p.player.nextFrame();
        EXPECT_TRUE(p.settlesOn(k));
    }
    // Seeks run forward, to the last frame, back to 0 and then to middle frames; the last seek
    // lands on 12, so the step back must give 11.
    for (const int target : {30, kFrames - 1, 0, 17, 25, 12}) {
        p.player.seekFrame(target, Player::PRECISE);
        EXPECT_TRUE(p.settlesOn(target)) << "seek to " << target;
    }
    p.player.previousFrame();
    EXPECT_TRUE(p.settlesOn(11));
    // Seeks one short of the end, so the final step must reach the last frame.
    p.player.seekFrame(kFrames - 2, Player::PRECISE);
    EXPECT_TRUE(p.settlesOn(kFrames - 2));
    p.player.nextFrame();
    EXPECT_TRUE(p.settlesOn(kFrames - 1));
}

TEST(DeinterlacePlayback, PlayingPublishesEveryFrameAsItself)
{
    DeinterlacedPlayer p;
    ASSERT_TRUE(p.loaded);
    std::vector<PictureDataPtr> shown;
    QObject::connect(&p.player, &Player::imageReady, &p.player, [&] { shown.push_back(p.player.currentPicture()); });
    p.player.setSpeed(2.0f);
    p.player.play();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !shown.empty() && shown.back() && shown.back()->frameNumber == kFrames - 1; }, 20000));
    int checked = 0;
    for (const PictureDataPtr& picture : shown) {
        if (!picture)
            continue;
        EXPECT_TRUE(p.isFrame(picture, picture->frameNumber));
        ++checked;
    }
    // Null pictures are skipped, and at least 25 published pictures must be checked, so not every
    // frame has to be seen.
    EXPECT_GE(checked, kFrames / 2);
}

} // namespace
