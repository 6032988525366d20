#include "player/packetindex.h"
#include "utils/picturedata.h"
#include "player/player.h"
#include "player/playerprivate.h"
#include "playersettle.h"

#include "fixtures.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <numeric>
#include <vector>

// The demuxer thread's reading as seen through its counters: the null packet at each end of
// the input, no reads while paused, and no spinning while the last pictures are shown.

namespace {

bool demuxWaitLoaded(Player& player, int timeoutMs = 20000)
{
    return QTest::qWaitFor(
        [&] { return player.loadingState() == Player::LOADED && player.state() == Player::PAUSED && player.currentPicture(); },
        timeoutMs);
}

// Plays from where the player stands to the end of the clip; the milliseconds it took, or -1.
qint64 demuxPlayToTheEnd(Player& player)
{
    QElapsedTimer timer;
    timer.start();
    player.play();
    if (!QTest::qWaitFor([&] { return player.state() == Player::PLAYING; }, 5000))
        return -1;
    if (!QTest::qWaitFor([&] { return player.state() == Player::PAUSED; }, 20000))
        return -1;
    return timer.elapsed();
}

TEST(PlayerDemux, TheEndIsSentOncePerEndAndAgainAfterASeekAndNothingIsReadWhilePaused)
{
    PacketIndex index;
    Player player(&index);
    player.setUrl(fixtures::path(fixtures::Media::IndexedH264));
    player.load(0, -1);
    ASSERT_TRUE(demuxWaitLoaded(player));
    const PlayerPrivate::DemuxCounters& counters = PlayerPrivate::get(&player)->counters;

    // Paused on the first frame: the playing loop reads nothing.
    ASSERT_TRUE(playertest::settled(player));
    const uint64_t readsLoaded = counters.reads;
    EXPECT_TRUE(playertest::staysQuiet(player, 200));
    EXPECT_EQ(counters.reads, readsLoaded);

    player.setSpeed(4.0f);
    ASSERT_GE(demuxPlayToTheEnd(player), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() == 99u; }, 2000)) << player.frameNumber();
    EXPECT_EQ(counters.endsSent, 1u);
    EXPECT_GT(counters.reads, readsLoaded);

    // Paused at the end: no more reads, and the end is not sent again.
    const uint64_t readsAtEnd = counters.reads;
    EXPECT_TRUE(playertest::staysQuiet(player, 300));
    EXPECT_EQ(counters.reads, readsAtEnd);
    EXPECT_EQ(counters.endsSent, 1u);

    // A seek starts over: playing to the end again sends the end once more.
    player.seekFrame(80, Player::PRECISE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() == 80u; }, 10000));
    ASSERT_GE(demuxPlayToTheEnd(player), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() == 99u; }, 2000)) << player.frameNumber();
    EXPECT_EQ(counters.endsSent, 2u);
}

TEST(PlayerDemux, WaitingForTheLastPicturesBeforeTheEndPauseDoesNotSpin)
{
    PacketIndex index;
    Player player(&index);
    player.setUrl(fixtures::path(fixtures::Media::IndexedH264));
    player.load(0, -1);
    ASSERT_TRUE(demuxWaitLoaded(player));
    const PlayerPrivate::DemuxCounters& counters = PlayerPrivate::get(&player)->counters;
    player.seekFrame(90, Player::PRECISE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() == 90u; }, 10000));

    const uint64_t before = counters.pauseRechecks;
    const qint64 elapsedMs = demuxPlayToTheEnd(player);
    ASSERT_GE(elapsedMs, 0);
    const uint64_t rechecks = counters.pauseRechecks - before;
    EXPECT_GT(rechecks, 0u); // decoding ends before the display: pictures were still queued
    // The pictures still queued at the end take up to a few frame durations to show. Each
    // look at the queue waits a few milliseconds (a command ends the wait early), so the
    // looks are bounded by the time played; a busy loop makes hundreds per millisecond.
    EXPECT_LE(rechecks, uint64_t(elapsedMs / 3 + 10)) << "in " << elapsedMs << " ms";
}

// The headless tool end to end: every frame of the clip is announced once, in order, and the
// player ends paused at the end of the stream.
TEST(PlayerDemux, TheHeadlessToolPlaysTheShortClipInOrderAndEndsPaused)
{
    const QString clip = fixtures::path(fixtures::Media::IndexedH264Short);
    ASSERT_FALSE(clip.isEmpty());
    std::vector<int> expected(50);
    std::iota(expected.begin(), expected.end(), 0);
    // The tool announces what the GUI thread takes; when a starved machine holds the display
    // back, two pictures come out together and only the newer is announced. Such a gap does
    // not repeat, while a frame lost by the engine is lost on every run: one complete run of
    // two passes, and every run is in order, from 0 to 49, ending paused.
    bool complete = false;
    for (int run = 0; run < 2 && !complete; ++run) {
        SCOPED_TRACE(run);
        QProcess tool;
        // At half speed a picture is due every 80 ms.
        tool.start(QStringLiteral(HOLVIK_PLAYHEADLESS),
                   {clip, QStringLiteral("--play"), QStringLiteral("--speed"), QStringLiteral("0.5")});
        ASSERT_TRUE(tool.waitForFinished(120000)) << tool.errorString().toStdString();
        const QString errors = QString::fromUtf8(tool.readAllStandardError());
        ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        ASSERT_EQ(tool.exitCode(), 0) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("played to frame 49 in"))) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("state PAUSED"))) << errors.toStdString();

        std::vector<int> frames;
        for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            frames.push_back(line.section(u' ', 0, 0).toInt());
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front(), 0);
        EXPECT_EQ(frames.back(), 49);
        EXPECT_TRUE(std::ranges::is_sorted(frames) && std::ranges::adjacent_find(frames) == frames.end());
        complete = frames == expected;
        if (!complete) {
            std::vector<int> missing;
            std::ranges::set_difference(expected, frames, std::back_inserter(missing));
            std::fprintf(stderr, "run %d did not announce %s\n", run, ::testing::PrintToString(missing).c_str());
        }
    }
    EXPECT_TRUE(complete) << "no run announced every frame from 0 to 49";
}

} // namespace
