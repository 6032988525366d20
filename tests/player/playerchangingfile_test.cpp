// Files that change while they are examined: one that grows (a recording still being written)
// and one cut short. The player keeps to what it indexed at open, never labels a picture it
// cannot number, and tells the user when the file lost its end.
#include "player/packetindex.h"
#include "player/player.h"
#include "utils/picturedata.h"

#include "fixtures.h"
#include "signallog.h"
#include "playerruntestsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

// Own namespace: the test folder builds as one unit, whose other files have helpers of the
// same names.
namespace {
namespace changingfile {

using playerrun::PictureLog;
using playerrun::readAll;

bool writeFile(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

// 100 indexed frames in a transport stream without B-frames: a cut at a packet boundary keeps
// whole frames before it, numbered as in the whole file. Noise at a fine quantiser makes it
// large (about 9 MB), so that opening reads only its start and a cut loses what follows.
QString transportStream()
{
    return fixtures::generate("changing-100.ts", fixtures::indexedVideoSource(100) +
                                                     QStringList{"-vf", "noise=alls=30:allf=t", "-c:v", "libx264", "-preset",
                                                                 "veryfast", "-g", "12", "-bf", "0", "-qp", "8", "-pix_fmt",
                                                                 "yuv420p", "-threads", "1", "-f", "mpegts"});
}

// Each picture carries the number the index gives it, which is the one drawn into it.
void expectNumberedAsShown(const std::vector<PictureDataPtr>& pictures, uint64_t last)
{
    for (const PictureDataPtr& picture : pictures) {
        ASSERT_TRUE(picture->source);
        EXPECT_GE(picture->frameNumber, 0);
        EXPECT_LE(picture->frameNumber, int64_t(last));
        EXPECT_EQ(picture->frameNumber, fixtures::readFrameIndex(picture->source.get()));
    }
}

TEST(PlayerChangingFile, AFileThatGrowsWhileOpenIsExaminedAsItWasIndexed)
{
    const QByteArray whole = readAll(transportStream());
    ASSERT_FALSE(whole.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("recording.ts");
    const qsizetype cut = whole.size() / 2 / 188 * 188;
    ASSERT_TRUE(writeFile(path, whole.left(cut)));

    {
        PacketIndex index;
        Player player(&index);
        PictureLog shown(&player);
        SignalLog errors(&player, &Player::userError);
        player.setUrl(path);
        player.load(0, -1);
        ASSERT_TRUE(playerrun::loadedOrFailed(player));
        ASSERT_EQ(player.loadingState(), Player::LOADED);
        const uint64_t last = player.lastFrameMax();
        ASSERT_GT(last, 10u);
        ASSERT_LT(last, 90u);

        // The rest of the recording arrives while the file is open.
        ASSERT_TRUE(writeFile(path, whole.mid(cut), QIODevice::Append));

        ASSERT_TRUE(playerrun::playsToTheEnd(player, 8.0f, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() == last; }, 5000)) << player.frameNumber();
        ASSERT_FALSE(shown.pictures.empty());
        EXPECT_EQ(uint64_t(shown.pictures.back()->frameNumber), last);
        expectNumberedAsShown(shown.pictures, last);
        EXPECT_EQ(player.lastFrameMax(), last);

        // Stepping on stops there too, as at the end of any file; playing again ends at once.
        player.nextFrame();
        player.nextFrame();
        player.play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PAUSED; }, 5000));
        player.seekFrame(int64_t(last) - 3, Player::PRECISE);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() == last - 3; }, 5000)) << player.frameNumber();
        ASSERT_TRUE(playerrun::playsToTheEnd(player, 8.0f, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() == last; }, 5000)) << player.frameNumber();
        expectNumberedAsShown(shown.pictures, last);
        EXPECT_EQ(errors.count(), 0); // the file did not end early: it grew
    }

    // Opened again, it is examined at its new length.
    PacketIndex index;
    Player player(&index);
    player.setUrl(path);
    player.load(0, -1);
    ASSERT_TRUE(playerrun::loadedOrFailed(player));
    ASSERT_EQ(player.loadingState(), Player::LOADED);
    EXPECT_EQ(player.lastFrameMax(), 99u);
}

TEST(PlayerChangingFile, AFileCutShortWhileOpenEndsOnItsLastReadableFrameAndSaysSo)
{
    const QByteArray whole = readAll(transportStream());
    ASSERT_FALSE(whole.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("evidence.ts");
    ASSERT_TRUE(writeFile(path, whole));

    for (const bool seeking : {false, true}) {
        SCOPED_TRACE(seeking ? "seeking past the new end" : "playing");
        ASSERT_TRUE(writeFile(path, whole)); // whole again
        PacketIndex index;
        Player player(&index);
        PictureLog shown(&player);
        SignalLog errors(&player, &Player::userError);
        player.setUrl(path);
        player.load(0, -1);
        ASSERT_TRUE(playerrun::loadedOrFailed(player));
        ASSERT_EQ(player.loadingState(), Player::LOADED);
        ASSERT_EQ(player.lastFrameMax(), 99u);

        ASSERT_TRUE(QFile::resize(path, whole.size() / 2 / 188 * 188));

        if (seeking) {
            player.seekFrame(90, Player::PRECISE);
            ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() >= 2; }, 10000)) << errors.count();
        } else {
            ASSERT_TRUE(playerrun::playsToTheEnd(player, 8.0f, 20000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() >= 1; }, 5000));
        }
        QTest::qWait(50); // the last picture may still be on its way to the GUI thread
        EXPECT_EQ(player.state(), Player::PAUSED);
        ASSERT_FALSE(shown.pictures.empty());
        const PictureDataPtr lastShown = shown.pictures.back();
        EXPECT_GT(lastShown->frameNumber, 10);
        EXPECT_LT(lastShown->frameNumber, 99);
        EXPECT_EQ(uint64_t(lastShown->frameNumber), player.frameNumber());
        // Only the picture at the new end may be damaged; those before show their number.
        shown.pictures.pop_back();
        expectNumberedAsShown(shown.pictures, 99);

        QStringList titles;
        for (const QList<QVariant>& error : errors.entries())
            titles << error.at(1).toString();
        EXPECT_EQ(titles.count(QStringLiteral("File ended early")), 1) << titles.join(u',').toStdString();
        for (const QList<QVariant>& error : errors.entries())
            if (error.at(1).toString() == QStringLiteral("File ended early")) {
                EXPECT_TRUE(error.at(0).toString().startsWith(QStringLiteral("File %1 ended early").arg(path)));
            }

        // A step counts from the frame shown, not from the one asked for past the end.
        const uint64_t at = player.frameNumber();
        player.previousFrame();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() == at - 1; }, 5000)) << player.frameNumber();
    }
}

} // namespace changingfile
} // namespace
