#include "player/packetindex.h"
#include "utils/picturedata.h"
#include "player/player.h"

#include "fixtures.h"
#include "logcapture.h"
#include "playerruntestsupport.h"
#include "playersettle.h"
#include "signallog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>

namespace {

using playerrun::digestOf;
using playerrun::loadedOrFailed;
using playerrun::PictureLog;
using playerrun::playsToTheEnd;

bool waitPausedOnAFrame(Player& player, int timeoutMs = 20000)
{
    return QTest::qWaitFor(
        [&] { return player.loadingState() == Player::LOADED && player.state() == Player::PAUSED && player.currentPicture(); },
        timeoutMs);
}

void expectNumberedAsShown(const std::vector<PictureDataPtr>& pictures)
{
    for (const PictureDataPtr& picture : pictures) {
        ASSERT_TRUE(picture->source);
        EXPECT_EQ(picture->frameNumber, fixtures::readFrameIndex(picture->source.get()));
    }
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

TEST(PlayerLoad, AFileWithSoundLoadsPausedOnFrameZeroAndPlaysPictureOnlyToTheEndThenPauses)
{
    PacketIndex index;
    Player player(&index);
    PictureLog shown(&player);
    player.setUrl(fixtures::path(fixtures::Media::IndexedH264WithAac));
    player.load(0, 1);
    ASSERT_TRUE(waitPausedOnAFrame(player));
    EXPECT_EQ(player.currentPicture()->frameNumber, 0);
    EXPECT_EQ(fixtures::readFrameIndex(player.currentPicture()->source.get()), 0);
    EXPECT_EQ(player.frameNumber(), 0u);
    EXPECT_EQ(player.videoSize(), QSize(320, 240));
    EXPECT_EQ(player.totalTime().count() / 100, 40); // 4 s
    EXPECT_EQ(player.lastFrameMax(), 99u);

    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(playsToTheEnd(player, 2.0f, 20000));
    EXPECT_GE(timer.elapsed(), 1800); // 100 frames at 25 fps, twice as fast: paced, not rushed
    // The picture on screen has reached the GUI thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.pictures.empty() && shown.pictures.back() == player.currentPicture(); }, 5000));
    ASSERT_FALSE(shown.pictures.empty());
    expectNumberedAsShown(shown.pictures);
    for (std::size_t i = 1; i < shown.pictures.size(); ++i)
        EXPECT_LT(shown.pictures[i - 1]->frameNumber, shown.pictures[i]->frameNumber);
    EXPECT_EQ(shown.pictures.back()->frameNumber, 99);
    EXPECT_EQ(player.frameNumber(), 99u);
    EXPECT_GE(shown.pictures.size(), 70u); // publications coalesce only when the GUI falls behind

    // At the end nothing spins: the process is nearly idle over a window.
    const double before = processCpuSeconds();
    EXPECT_TRUE(playertest::staysQuiet(player, 1000)); // and the demuxer reads nothing more
    EXPECT_LT(processCpuSeconds() - before, 0.25);
}

TEST(PlayerLoad, StopAndUnloadAreQuickWhilePlaying)
{
    for (bool unload : {false, true}) {
        SCOPED_TRACE(unload);
        PacketIndex index;
        Player player(&index);
        player.setUrl(fixtures::path(fixtures::Media::IndexedH264));
        player.load(0, -1);
        ASSERT_TRUE(waitPausedOnAFrame(player));
        player.play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() >= 3; }, 5000));
        QElapsedTimer timer;
        timer.start();
        unload ? player.unload() : player.stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.loadingState() == Player::UNLOADED; }, 5000));
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_EQ(player.state(), Player::STOPPED);
        EXPECT_EQ(player.currentPicture(), nullptr); // the display thread is gone
    }
}

TEST(PlayerLoad, ASecondLoadReplacesTheFirstMedia)
{
    PacketIndex index;
    Player player(&index);
    player.setUrl(fixtures::path(fixtures::Media::IndexedH264));
    player.load(0, -1);
    ASSERT_TRUE(waitPausedOnAFrame(player));
    const QString second = fixtures::generate("load-second-160.mp4", fixtures::indexedVideoSource(20) +
                                                  QStringList{"-s", "160x120", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    player.setUrl(second);
    player.load(0, -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.lastFrameMax() == 19u; }, 20000));
    ASSERT_TRUE(waitPausedOnAFrame(player, 3000)) << player.loadingState() << " " << player.state() << " " << (player.currentPicture() != nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentPicture() && player.currentPicture()->frame->width == 160; }, 5000));
    EXPECT_EQ(player.currentPicture()->frameNumber, 0);
}

// A frame step before anything is loaded leaves the player paused: the load that follows
// shows its first picture and stays on it, and the next step shows exactly its frame and
// stays there, as a paused player does.
TEST(PlayerLoad, AStepBeforeTheFirstLoadLeavesItPausedAndTheNextStepLandsExactly)
{
    PacketIndex index;
    Player player(&index);
    PictureLog shown(&player);
    player.nextFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PAUSED; }, 5000));
    player.setUrl(fixtures::path(fixtures::Media::IndexedH264));
    player.load(0, -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.loadingState() == Player::LOADED && !shown.pictures.empty(); }, 20000));
    ASSERT_TRUE(playertest::settled(player));
    // The decoders and the display of a paused player take nothing further.
    EXPECT_TRUE(playertest::staysQuiet(player, 300));
    ASSERT_EQ(shown.pictures.size(), 1u);
    EXPECT_EQ(shown.pictures.back()->frameNumber, 0);
    EXPECT_EQ(player.state(), Player::PAUSED);

    player.nextFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.pictures.size() > 1; }, 10000));
    ASSERT_TRUE(playertest::settled(player));
    EXPECT_TRUE(playertest::staysQuiet(player, 300));
    ASSERT_EQ(shown.pictures.size(), 2u);
    EXPECT_EQ(shown.pictures.back()->frameNumber, 1);
    expectNumberedAsShown(shown.pictures);
    EXPECT_EQ(player.state(), Player::PAUSED);

    ASSERT_TRUE(playsToTheEnd(player, 4.0f, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() == 99u; }, 2000)) << player.frameNumber();
}

// An AVI counts in its header one frame more than it holds packets when the muxer wrote an
// empty chunk: its own index lists every packet, so the track is whole and plays to its last
// frame, numbered exactly. The same AVI cut in half has lost that index and is refused.
TEST(PlayerLoad, AnAviWhoseHeaderCountsAnEmptyChunkPlaysToItsLastFrame)
{
    for (const fixtures::Media media : {fixtures::Media::IndexedAviMp3, fixtures::Media::IndexedAviMp3BFrames}) {
        const QString clip = fixtures::path(media);
        ASSERT_FALSE(clip.isEmpty());
        SCOPED_TRACE(clip.toStdString());
        PacketIndex index;
        Player player(&index);
        PictureLog shown(&player);
        SignalLog errors(&player, &Player::userError);
        player.setUrl(clip);
        player.load(0, 1);
        ASSERT_TRUE(loadedOrFailed(player));
        ASSERT_EQ(player.loadingState(), Player::LOADED) << index.failedReason().toStdString();
        EXPECT_EQ(player.lastFrameMax(), 99u);
        ASSERT_TRUE(playsToTheEnd(player, 4.0f, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.pictures.empty() && shown.pictures.back()->frameNumber == 99; }, 5000));
        EXPECT_EQ(player.frameNumber(), 99u);
        expectNumberedAsShown(shown.pictures);
        EXPECT_EQ(errors.count(), 0);
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile source(fixtures::path(fixtures::Media::IndexedAviMp3));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const QString cut = dir.filePath("cut in half.avi");
    {
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(bytes.size() / 2));
    }
    PacketIndex index;
    Player player(&index);
    SignalLog errors(&player, &Player::userError);
    player.setUrl(cut);
    player.load(0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.loadingState() == Player::FAILED; }, 20000)) << player.loadingState();
    const QString reason = index.failedReason();
    bool numbered = false;
    const int kept = reason.section(u' ', 3, 3).toInt(&numbered);
    EXPECT_TRUE(numbered && kept > 0 && kept < 100) << reason.toStdString();
    EXPECT_EQ(reason, QStringLiteral("file ends after %1 of 101 packets of the track").arg(kept));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Could not index the frames of file %1: %2").arg(cut, reason));
}

// Damaged and odd inputs: each plays what decodes or fails with its message; nothing hangs,
// no thread is left running, and the file is never written.
TEST(PlayerLoad, BadInputCorpus)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString clip = fixtures::path(fixtures::Media::IndexedH264);
    QFile source(clip);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const QString ts = fixtures::generate("corpus-cut.ts", fixtures::indexedVideoSource(50) +
                                                              QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-f", "mpegts"});
    QFile tsFile(ts);
    ASSERT_TRUE(tsFile.open(QIODevice::ReadOnly));
    const QByteArray tsBytes = tsFile.readAll();

    const auto write = [&](const QString& name, const QByteArray& data) {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
        return out.fileName();
    };
    QByteArray noise(64 * 1024, 0);
    QRandomGenerator generator(7);
    for (char& c : noise)
        c = static_cast<char>(generator.bounded(256));
    // An MP4 whose index atom sits at the end, cut before it.
    const QString moovAtEnd = fixtures::generate("corpus-moov-end.mp4", fixtures::indexedVideoSource(30) +
                                                                           QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    QFile moovFile(moovAtEnd);
    ASSERT_TRUE(moovFile.open(QIODevice::ReadOnly));
    const QByteArray moovBytes = moovFile.readAll();
    // An MP4 with the index atom at the front, cut in the middle: it opens, and the packet
    // index finds the track's packets missing past the cut.
    const QString moovAtFront = fixtures::generate(
        "corpus-moov-front.mp4", fixtures::indexedVideoSource(100) + QStringList{"-c:v", "libx264", "-g", "12", "-bf", "2",
                                                                                  "-pix_fmt", "yuv420p", "-movflags", "+faststart"});
    QFile frontFile(moovAtFront);
    ASSERT_TRUE(frontFile.open(QIODevice::ReadOnly));
    const QByteArray frontBytes = frontFile.readAll();
    ASSERT_EQ(frontBytes.mid(4, 4), QByteArray("ftyp"));
    ASSERT_LT(frontBytes.indexOf("moov"), frontBytes.indexOf("mdat")); // the index atom comes first
    QDir(dir.path()).mkdir("a folder");

    struct Case {
        QString path;
        bool plays;
        QString error; // with %1 for the path
        QString indexReason = {}; // the packet index fails with this reason, which the player passes on
    };
    const std::vector<Case> cases = {
        {write("truncated.mp4", moovBytes.left(moovBytes.size() * 2 / 3)), false, "Could not open input file %1"},
        {write("cut in the middle.ts", tsBytes.left(tsBytes.size() / 2)), true, {}},
        {write("index first, cut in the middle.mp4", frontBytes.left(frontBytes.size() / 2)), false, {},
         "file ends after %1 of 100 packets of the track"},
        {write("noise.mp4", noise), false, "Could not open input file %1"},
        {write("empty.mp4", {}), false, "Could not open input file %1"},
        {dir.filePath("a folder"), false, "Could not open input file %1"},
        {write(QStringLiteral("Überwachung Kamera 3 — Nacht.mp4"), bytes), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QFileInfo before(c.path);
        const QByteArray digest = before.isFile() ? digestOf(c.path) : QByteArray();
        {
            PacketIndex index;
            Player player(&index);
            SignalLog errors(&player, &Player::userError);
            PictureLog shown(&player);
            player.setUrl(c.path);
            player.load(0, -1);
            ASSERT_TRUE(loadedOrFailed(player));
            if (c.plays) {
                EXPECT_EQ(player.loadingState(), Player::LOADED);
                ASSERT_TRUE(playsToTheEnd(player, 4.0f, 20000));
                // The last picture may still be on its way from the display thread when the
                // pause is reported.
                (void)QTest::qWaitFor(
                    [&] { return !shown.pictures.empty() && uint64_t(shown.pictures.back()->frameNumber) == player.lastFrameMax(); },
                    5000);
                // Frames are numbered as the file holds them: past the cut, frames whose packets
                // were lost are missing, so only the intact start is compared with the pixels.
                std::vector<PictureDataPtr> intact;
                for (const PictureDataPtr& picture : shown.pictures)
                    if (picture->frameNumber < 15)
                        intact.push_back(picture);
                EXPECT_FALSE(intact.empty());
                expectNumberedAsShown(intact);
                EXPECT_EQ(uint64_t(shown.pictures.back()->frameNumber), player.lastFrameMax());
            } else if (!c.indexReason.isEmpty()) {
                EXPECT_EQ(player.loadingState(), Player::FAILED);
                const QString reason = index.failedReason();
                bool numbered = false;
                const int kept = reason.section(u' ', 3, 3).toInt(&numbered);
                EXPECT_TRUE(numbered && kept > 0 && kept < 100) << reason.toStdString();
                EXPECT_EQ(reason, c.indexReason.arg(kept));
                // The user hears why the load failed, as for every other failed load.
                ASSERT_EQ(errors.count(), 1);
                EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Could not index the frames of file %1: %2").arg(c.path, reason));
                EXPECT_EQ(errors.at(0).at(1).toString(), QStringLiteral("Media failed to load"));
            } else {
                ASSERT_EQ(errors.count(), 1);
                EXPECT_EQ(errors.at(0).at(0).toString(), c.error.arg(c.path));
                EXPECT_EQ(errors.at(0).at(1).toString(), QStringLiteral("Media failed to load"));
            }
            QElapsedTimer timer;
            timer.start();
        } // the player's threads are joined here
        const QFileInfo after(c.path);
        EXPECT_EQ(after.lastModified(), before.lastModified());
        if (before.isFile()) {
            EXPECT_EQ(digestOf(c.path), digest);
        }
    }
}

} // namespace
